// The laid-out texts of the cells last painted, kept so that a repaint, a scroll by a few rows or
// a change of the expression shapes nothing again: shaping the text is most of a cell's cost.
#pragma once

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QHashFunctions>
#include <QList>
#include <QTextLayout>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

// A piece of a message (a token, or the part of one a match or an occurrence cuts off) laid out
// alone in its font, as drawText lays out a line: its glyphs, its width with the overhang of its
// last glyph and without (what an opaque background covers), and its line's exact height.
struct TLogGlyphPiece {
  QList<QGlyphRun> FRuns;
  qreal FWidth = 0, FAdvance = 0, FHeight = 0;
};

// The pieces last drawn, by text and weight: log lines repeat the same few hundred tokens, so a
// screen of rows, and the same screen under another expression, mostly finds its pieces here.
class TLogGlyphPieceCache {
 public:
  // The piece for Text in Font, bold or not, as drawn on Device (its resolution): valid until the
  // next call.
  const TLogGlyphPiece& Piece(QStringView Text, bool boolBold, const QFont& Font, const QPaintDevice* Device);
  // Pieces longer than this are laid out each time and not kept.
  static constexpr qsizetype iLongestKept = 256;

 private:
  struct THash {
    size_t operator()(const QString& s) const noexcept { return qHash(s); }
  };
  using TMap = std::unordered_map<QString, TLogGlyphPiece, THash>;
  // A generation of each weight holds this many pieces or characters at most: a few screens of
  // short tokens, and a bounded few megabytes of glyphs when the pieces are long and all differ.
  static constexpr size_t iGeneration = 8192;
  static constexpr qsizetype iGenerationChars = 128 * 1024;
  QFont FFont;
  int FDpiX = 0, FDpiY = 0;
  TMap FNew[2], FOld[2];
  qsizetype FNewChars[2] = {};
  TLogGlyphPiece FPassing;
};

// A cell's plain text laid out in one line.
struct TLogTextLayout {
  QTextLayout FLayout;
  TLogTextLayout(const QString& strText, const QFont& Font) : FLayout(strText, Font) {}
  QString Text() const { return FLayout.text(); }
  QFont Font() const { return FLayout.font(); }
};

template <class T>
class TLogCellCache {
 public:
  // What a layout was made for: the record, the column, and how much of the message it holds.
  struct TKey {
    int32_t FRecord = -1;
    int32_t FColumn = 0;
    qsizetype FLimit = -1;
    friend bool operator==(const TKey& a, const TKey& b) {
      return a.FRecord == b.FRecord && a.FColumn == b.FColumn && a.FLimit == b.FLimit;
    }
  };
  // The layout kept for Key when it still holds Text in Font and was made with iParameters (what
  // else its maker drew it with: colours, width); nullptr otherwise.
  T* Find(const TKey& Key, QStringView Text, const QFont& Font, qint64 iParameters) {
    auto fits = [&](const TEntry& e) {
      return e.FParameters == iParameters && e.FItem->Font() == Font && QStringView(e.FItem->Text()) == Text;
    };
    if (auto it = FNew.find(Key); it != FNew.end()) return fits(it->second) ? it->second.FItem.get() : nullptr;
    auto it = FOld.find(Key);
    if (it == FOld.end() || !fits(it->second)) return nullptr;
    // Still in use: it moves to the newer generation.
    TEntry e = std::move(it->second);
    FOld.erase(it);
    return Keep(Key, std::move(e.FItem), e.FParameters);
  }
  // Keeps Item for Key and returns it. A text longer than a few screens' width is not kept (its
  // layout is large, and such texts are rare): it lives until the next one.
  T* Keep(const TKey& Key, std::unique_ptr<T> Item, qint64 iParameters) {
    if (Item->Text().size() > iLongestKept) {
      FPassing = std::move(Item);
      return FPassing.get();
    }
    if (qsizetype(FNew.size()) >= iGeneration && FNew.find(Key) == FNew.end()) FOld = std::exchange(FNew, TMap());
    TEntry& e = FNew[Key];
    e.FItem = std::move(Item);
    e.FParameters = iParameters;
    return e.FItem.get();
  }
  // The longest text kept.
  static constexpr qsizetype iLongestKept = 4096;

 private:
  struct THash {
    size_t operator()(const TKey& k) const noexcept { return qHashMulti(0, k.FRecord, k.FColumn, k.FLimit); }
  };
  struct TEntry {
    std::unique_ptr<T> FItem;
    qint64 FParameters = 0;
  };
  using TMap = std::unordered_map<TKey, TEntry, THash>;
  // Two generations: when the newer is full it becomes the older and the older is dropped, so
  // that the rows of the last screens stay and a long scroll keeps no more than twice the limit.
  static constexpr qsizetype iGeneration = 512;
  TMap FNew, FOld;
  std::unique_ptr<T> FPassing;
};

// The kept layouts of the list's cells: the messages' pieces and the other columns' texts.
struct TLogCellLayouts {
  TLogGlyphPieceCache FPieces;
  TLogCellCache<TLogTextLayout> FTexts;
};
