/*
 * Cuts a script line into words and writes texts back as words from which SplitWords gets the same
 * text. Each word carries a flag saying whether it was quoted, which is how TWord::Is, and through
 * it ParseBool, tells a keyword from the same text in quotes. Input that cannot be read goes to
 * ScriptFail, whose exception leaves the function at once, so code after a failed check never runs
 * on a bad value.
 */
#include "HostWords.h"

#include <QStringList>

void ScriptFail(const QString& strMessage) { throw TScriptError{2, strMessage}; }

QString Quoted(const QString& strText) { return QLatin1Char('"') + strText + QLatin1Char('"'); }

TWords SplitWords(const QString& strLine) {
  TWords words;
  qsizetype i = 0;
  const qsizetype n = strLine.size();
  while (i < n) {
    while (i < n && (strLine[i] == u' ' || strLine[i] == u'\t')) ++i;
    if (i >= n) break;
    TWord w;
    if (strLine[i] == u'"') {
      w.FQuoted = true;
      ++i;
      bool closed = false;
      while (i < n) {
        if (strLine[i] == u'"') {
          // A doubled quote stands for one quote and is consumed as a pair, so its second half
          // cannot close the word: "a""b" gives a"b.
          if (i + 1 < n && strLine[i + 1] == u'"') {
            w.FText += u'"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        w.FText += strLine[i++];
      }
      if (!closed)
        ScriptFail(QStringLiteral("unterminated quote: expected a closing \" (write \"\" for a \" inside quotes)"));
      if (i < n && strLine[i] != u' ' && strLine[i] != u'\t')
        ScriptFail(QStringLiteral(
                       "a closing quote followed by %1: expected a space or the end of the line after a quoted word")
                       .arg(Quoted(QString(strLine[i]))));
    } else {
      while (i < n && strLine[i] != u' ' && strLine[i] != u'\t') w.FText += strLine[i++];
    }
    words.push_back(w);
  }
  return words;
}

QString WordOf(const TWord& Word) {
  const QString& t = Word.FText;
  // These texts need quotes only if the word had them; a bare nil goes back bare and stays a
  // keyword.
  const bool keyword = t == QLatin1String("nil") || t == QLatin1String("[") || t == QLatin1String("]");
  const bool needs = t.isEmpty() || t.contains(QLatin1Char(' ')) || t.contains(QLatin1Char('\t')) ||
                     t.contains(QLatin1Char('"')) || (Word.FQuoted && keyword);
  return needs ? Quoted(QString(t).replace(QLatin1Char('"'), QLatin1String("\"\""))) : t;
}

// A text from the host (a file name, a caption) is a word as if it had been quoted: nil stays
// the text nil.
QString WordOf(const QString& strText) { return WordOf(TWord{strText, true}); }

QString JoinWords(const TWords& Words) {
  QStringList out;
  for (const TWord& w : Words) out << WordOf(w);
  return out.join(QLatin1Char(' '));
}

int64_t ParseInteger(const TWord& Word, const QString& strWhat) {
  bool ok = false;
  const qlonglong v = Word.FText.toLongLong(&ok, 10);
  // toLongLong accepts a leading plus and surrounding blanks, which a quoted word such as " 5" can
  // hold, so both are refused here.
  if (!ok || Word.FText.startsWith(QLatin1Char('+')) || Word.FText != Word.FText.trimmed())
    ScriptFail(QStringLiteral("expected %1 as a decimal number, got %2").arg(strWhat, Quoted(Word.FText)));
  // Reading 64 bits first lets 2147483648 be reported as out of range instead of as no number.
  if (v < INT32_MIN || v > INT32_MAX)
    ScriptFail(QStringLiteral("expected %1 from -2147483648 to 2147483647, got %2").arg(strWhat, Word.FText));
  return v;
}

bool ParseBool(const TWord& Word) {
  if (Word.Is("True")) return true;
  if (Word.Is("False")) return false;
  ScriptFail(QStringLiteral("expected True or False, got %1").arg(Quoted(Word.FText)));
}

QString BoolWord(bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); }
