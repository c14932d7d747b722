// A message's text where it lies, at the width it is kept in: the store keeps a message whose
// every character is below U+0100 in Latin-1, any other in UTF-16.
#pragma once

#include <QAnyStringView>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <cstring>

// A message where it lies in the store: Latin-1 bytes or UTF-16 units, a character each, so that
// size() counts characters (UTF-16 code units) either way. Valid while its store is.
class TMsgText {
 public:
  TMsgText() = default;
  TMsgText(QStringView Text) : FData(Text.utf16()), FSize(Text.size()), FLatin1(false) {}
  TMsgText(QLatin1StringView Text) : FData(Text.data()), FSize(Text.size()), FLatin1(true) {}
  // A string literal or a QString, as the UTF-16 it is.
  TMsgText(const QString& Text) : TMsgText(QStringView(Text)) {}
  TMsgText(const char16_t* Text) : TMsgText(QStringView(Text)) {}

  bool IsLatin1() const { return FLatin1; }
  qsizetype size() const { return FSize; }
  bool isEmpty() const { return FSize == 0; }
  // The text at its width; Latin1 only when IsLatin1, Utf16 only when not.
  QLatin1StringView Latin1() const { return QLatin1StringView(static_cast<const char*>(FData), FSize); }
  QStringView Utf16() const { return QStringView(static_cast<const char16_t*>(FData), FSize); }
  QAnyStringView Any() const { return FLatin1 ? QAnyStringView(Latin1()) : QAnyStringView(Utf16()); }
  char16_t At(qsizetype i) const {
    return FLatin1 ? char16_t(uint8_t(static_cast<const char*>(FData)[i])) : static_cast<const char16_t*>(FData)[i];
  }
  TMsgText Mid(qsizetype iFrom, qsizetype iLength) const {
    return FLatin1 ? TMsgText(Latin1().sliced(iFrom, iLength)) : TMsgText(Utf16().sliced(iFrom, iLength));
  }
  QString ToString() const { return FLatin1 ? QString(Latin1()) : Utf16().toString(); }
  QString toString() const { return ToString(); }  // as Qt's string views name it
  // The text as UTF-16: a view on it, or for Latin-1 on Scratch, which holds it widened. For the
  // paths that work on one message at a time (a painted row, a tooltip, a line written out).
  QStringView Wide(QString& Scratch) const {
    if (!FLatin1) return Utf16();
    Scratch = QString(Latin1());
    return Scratch;
  }

  friend bool operator==(const TMsgText& a, const TMsgText& b) {
    if (a.FSize != b.FSize) return false;
    if (a.FLatin1 == b.FLatin1)
      return a.FSize == 0 || std::memcmp(a.FData, b.FData, size_t(a.FSize) * (a.FLatin1 ? 1 : 2)) == 0;
    return QAnyStringView::equal(a.Any(), b.Any());
  }
  friend bool operator==(const TMsgText& a, QStringView b) { return a == TMsgText(b); }
  friend bool operator==(const TMsgText& a, const QString& b) { return a == TMsgText(QStringView(b)); }
  friend bool operator==(const TMsgText& a, QLatin1StringView b) { return a == TMsgText(b); }

 private:
  const void* FData = nullptr;
  qsizetype FSize = 0;
  bool FLatin1 = false;
};

// Whether every unit of the text is below 0x100, so that it can be kept in Latin-1.
bool FitsLatin1(const char16_t* s, size_t n);
// The units of s, each below 0x100, as bytes at d.
void NarrowToLatin1(const char16_t* s, size_t n, char* d);
