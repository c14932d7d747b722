/*
 * Shapes single lines of text into glyph runs with QTextLayout and keeps the results for later
 * calls, apart for regular and bold. A lookup tries the newer generation first, then moves a hit
 * over from the older one, and shapes the text only when both miss. The kept pieces belong to one
 * font and one device resolution, so a call with another font or resolution drops them first.
 */
#include "TrelLogCellLayouts.h"

#include <QPaintDevice>

namespace {
// As drawText lays out one line: carriage returns, line feeds and tabs as spaces, trailing spaces
// counted.
TLogGlyphPiece LayOut(QStringView Text, const QFont& Font, const QPaintDevice* Device) {
  QString text = Text.toString();
  for (QChar& c : text)
    if (c == u'\r' || c == u'\n' || c == u'\t') c = u' ';
  QTextLayout layout(text, Font, Device);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setFlags(QTextOption::IncludeTrailingSpaces);
  layout.setTextOption(option);
  TLogGlyphPiece piece;
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) {
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
  }
  layout.endLayout();
  if (!line.isValid()) return piece;
  piece.FWidth = line.naturalTextWidth();
  piece.FAdvance = line.horizontalAdvance();
  // Not rounded up as QTextLine::height.
  piece.FHeight = line.ascent() + line.descent();
  piece.FRuns = layout.glyphRuns();
  return piece;
}
}  // namespace

const TLogGlyphPiece& TLogGlyphPieceCache::Piece(QStringView Text, bool boolBold, const QFont& Font,
                                                 const QPaintDevice* Device) {
  const int dpiX = Device ? Device->logicalDpiX() : 0, dpiY = Device ? Device->logicalDpiY() : 0;
  if (!(Font == FFont) || dpiX != FDpiX || dpiY != FDpiY) {
    for (TMap* m : {&FNew[0], &FNew[1], &FOld[0], &FOld[1]}) m->clear();
    FNewChars[0] = FNewChars[1] = 0;
    FFont = Font;
    FDpiX = dpiX;
    FDpiY = dpiY;
  }
  auto font = [&] {
    QFont f = Font;
    f.setBold(boolBold);
    return f;
  };
  // A long piece goes into the one FPassing slot, which the next long piece overwrites; the
  // generations and their character counts stay as they are.
  if (Text.size() > iLongestKept) {
    FPassing = LayOut(Text, font(), Device);
    return FPassing;
  }
  const int w = boolBold ? 1 : 0;
  // Looked up in place, kept as a copy of its own.
  const QString key = QString::fromRawData(Text.data(), Text.size());
  if (auto it = FNew[w].find(key); it != FNew[w].end()) return it->second;
  if (FNew[w].size() >= iGeneration || FNewChars[w] >= iGenerationChars) {
    FOld[w] = std::exchange(FNew[w], TMap());
    FNewChars[w] = 0;
  }
  FNewChars[w] += Text.size();
  TLogGlyphPiece piece;
  // The entry left in FOld is hollow after the move. It is not read again: the same text is now
  // found in FNew, and when FNew is full FOld is replaced as a whole.
  if (auto it = FOld[w].find(key); it != FOld[w].end()) piece = std::move(it->second);
  else piece = LayOut(Text, font(), Device);
  return FNew[w].emplace(Text.toString(), std::move(piece)).first->second;
}
