// What the log keeps where, and what a slip costs: a line too long to read, a disk with room for
// the new records alone, the side files read at a start, and the retention's box, what it drops and
// where that goes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSpinBox>
#include <QWheelEvent>

#include "TestLogFile.h"
#include "TestPersist.h"
#include "TrelDockableIDENotificationsForm.h"
#include "TrelLogFileFormat.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// A slip is harmless: the Log Retention box takes the wheel only while it has the focus, so a
// wheel rolled over it on its way elsewhere leaves it as it was.
TEST_F(Persist, TheRetentionBoxTakesTheWheelOnlyWithTheFocus) {
  Open();
  Form()->show();
  Form()->activateWindow();
  QSpinBox* box = Retention();
  ASSERT_EQ(box->value(), 7);
  auto wheel = [box](int iNotches) {
    QWheelEvent e(QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120 * iNotches), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(box, &e);
  };
  wheel(10);
  EXPECT_EQ(box->value(), 7) << "not focused: the wheel goes past it";
  EXPECT_NE(box->focusPolicy() & Qt::WheelFocus, Qt::WheelFocus) << "nor does the wheel give it the focus";
  box->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
  if (!box->hasFocus()) GTEST_SKIP() << "this platform gives no focus";
  wheel(2);
  EXPECT_EQ(box->value(), 5) << "focused (clicked): the wheel moves it";
}

// Lowering the retention below the age of records the log holds says beside the box how many the
// next start drops; and a start keeps those it drops in FILE.expired (0600; those of the latest
// start that dropped any), or, when something that is no regular file stands there, in the log.
TEST_F(Persist, WhatTheRetentionDropsIsSaidAndKept) {
  SetRetention(30);
  QByteArray lines;
  for (double age : {20.0, 10.0, 5.0, 0.1}) lines += (FormatLogLine(dtFixedNow - age, u"m", 0) + U("\r\n")).toUtf8();
  WriteFile(LogFile(), lines);
  Open();
  auto* drops = Form()->findChild<QLabel*>(U("lblRetentionDrops"));
  ASSERT_NE(drops, nullptr);
  EXPECT_FALSE(drops->isVisibleTo(Form()));
  const std::pair<int, const char*> steps[] = {{7, "Next start drops 2 records"},
                                               {15, "Next start drops 1 record"},
                                               {0, "Next start drops 4 records"},
                                               {30, ""}};
  for (const auto& [days, text] : steps) {
    Retention()->setValue(days);
    EXPECT_EQ(drops->isVisibleTo(Form()), *text != 0) << days;
    if (*text) {
      EXPECT_EQ(drops->text(), U(text)) << days;
    }
  }
  Retention()->setValue(7);
  Close();
  Open();  // drops the two oldest
  Close();
  const QList<QByteArray> all = lines.split('\n');
  EXPECT_EQ(ReadFile(LogFile() + U(".expired")), all[0] + '\n' + all[1] + '\n');
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(LogFile() + U(".expired")).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  Open();  // drops none: the file stays as it was
  Close();
  EXPECT_EQ(ReadFile(LogFile() + U(".expired")), all[0] + '\n' + all[1] + '\n');
  // Something that is no regular file there: nothing is dropped, the records stay in the log.
  QFile::remove(LogFile() + U(".expired"));
  QDir().mkpath(LogFile() + U(".expired"));
  SetRetention(1);
  Open();
  EXPECT_EQ(Messages().size(), 1);
  Close();
  EXPECT_EQ(FileMessages(LogFile()).size(), 2) << "the expired record stays in the log";
  EXPECT_TRUE(GWarnings.join(U("\n")).contains(U("cannot be kept in"))) << GWarnings.join(U("\n")).toStdString();
  QDir().rmdir(LogFile() + U(".expired"));
}

// A line longer than the bound (here 64 bytes) is never read whole: it goes to the .bad file by
// its length, copied from the file as it was, and the log is saved without it; when .bad cannot
// take it, the log is left as it is and the session's records go to the side file.
TEST_F(Persist, ALineOverTheBoundGoesToTheBadFileByItsLength) {
  TRestore<qsizetype> bound(TLogLineFormat::iMaxLineBytes, 64);
  const QByteArray longLine = "44000.2|" + QByteArray(100, 'x') + "|0";
  const QByteArray file = "44000.125|first|0\r\n" + longLine + "\r44000.375|third|2\r\n";
  for (const bool boolBadUsable : {true, false}) {
    SCOPED_TRACE(boolBadUsable ? ".bad usable" : ".bad a directory");
    ResetPluginFiles();
    GWarnings.clear();
    if (!boolBadUsable) QDir().mkpath(LogFile() + U(".bad/x"));
    WriteFile(LogFile(), file);
    Open();
    EXPECT_EQ(Messages(), QStringList({U("first"), U("third")}));
    Form()->actCaptureExecute(nullptr);
    TfrmDockableIDENotifications::AddNotification(kivWizard, U("new"));
    Close();
    if (boolBadUsable) {
      EXPECT_EQ(ReadFile(LogFile() + U(".bad")), longLine + "\r\n");
      EXPECT_EQ(ReadFile(LogFile()), QByteArray("44000.125000000000|first|0\r\n44000.375000000000|third|2\r\n"
                                                "44000.500000000000|new|0\r\n"));
    } else {
      EXPECT_EQ(ReadFile(LogFile()), file) << "left as it is";
      EXPECT_TRUE(GWarnings.join(U("\n")).contains(U("is not written over: it holds 1 line(s) too long to be read")))
          << GWarnings.join(U("\n")).toStdString();
      const QStringList sides = QDir(DataFolder()).entryList({U("*.trel-side-*")}, QDir::Files);
      ASSERT_EQ(sides.size(), 1);
      EXPECT_TRUE(FileMessages(DataFolder() + u'/' + sides[0]).contains(U("new")));
    }
  }
}

// Room for the new records, not for a new log (here a file size limit smaller than the log):
// the records not kept yet go to the side file, which needs room for them alone, and nothing is
// lost; the next session with room takes them in.
TEST_F(Persist, RoomForTheNewRecordsAloneKeepsThemInTheSideFile) {
  QByteArray old;
  for (int i = 0; i < 400; ++i) old += "44000.25|an older record, long enough to fill the file|2\r\n";
  WriteFile(LogFile(), old);
  Open();
  Form()->actCaptureExecute(nullptr);
  for (int i = 0; i < 20; ++i) TfrmDockableIDENotifications::AddNotification(kivWizard, U("new"));
  CloseWithFileLimit(8192);
  EXPECT_EQ(ReadFile(LogFile()), old) << "left as it was";
  const QStringList sides = QDir(DataFolder()).entryList({U("*.trel-side-*")}, QDir::Files);
  ASSERT_EQ(sides.size(), 1);
  EXPECT_EQ(FileMessages(DataFolder() + u'/' + sides[0]), QStringList(20, U("new")));
  EXPECT_FALSE(GWarnings.join(U("\n")).contains(U("kept nowhere"))) << GWarnings.join(U("\n")).toStdString();
  Open();
  Close();
  EXPECT_EQ(FileMessages(LogFile()).count(U("new")), 20);
  EXPECT_TRUE(QDir(DataFolder()).entryList({U("*.trel-side-*")}, QDir::Files).isEmpty());
}

// A start reads the side files beside the log as well as the log, each record once, also while
// the lock cannot be used (a directory in its place) and nobody takes them in: every session's
// records are there at the next start; once the lock can be used, one save takes them all in.
TEST_F(Persist, AStartReadsTheSideFilesTooEachRecordOnce) {
  WriteFile(LogFile(), "44000.125|in the log|0\r\n");
  // A side file of an earlier session repeating the log's record, and one of another.
  WriteFile(LogFile() + U(".trel-side-999999991-0a0a0a0a"), "44000.125|in the log|0\r\n44000.2|side one|0\r\n");
  WriteFile(LogFile() + U(".trel-side-999999992-0b0b0b0b"), "44000.2|side one|0\r\n44000.3|side two|0\r\n");
  QDir().mkpath(LogFile() + U(".lock"));
  auto session = [&](const char* strNew) {
    Open();
    const QStringList seen = Messages();
    if (!Form()->Log().Capture()) Form()->actCaptureExecute(nullptr);
    if (strNew) TfrmDockableIDENotifications::AddNotification(kivWizard, U(strNew));
    Close();
    return seen;
  };
  EXPECT_EQ(session("first"), QStringList({U("in the log"), U("side one"), U("side two")}));
  EXPECT_EQ(session("second"), QStringList({U("in the log"), U("side one"), U("side two"), U("first")}));
  EXPECT_EQ(session(nullptr), QStringList({U("in the log"), U("side one"), U("side two"), U("first"), U("second")}));
  QDir().rmdir(LogFile() + U(".lock"));
  session(nullptr);
  EXPECT_EQ(FileMessages(LogFile()),
            QStringList({U("in the log"), U("side one"), U("side two"), U("first"), U("second")}));
  EXPECT_TRUE(QDir(DataFolder()).entryList({U("*.trel-side-*")}, QDir::Files).isEmpty());
}

}  // namespace
