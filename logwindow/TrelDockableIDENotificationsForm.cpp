#include "TrelDockableIDENotificationsForm.h"

#include <algorithm>
#include <ctime>

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTableView>
#include <QVBoxLayout>

#include "TrelLogViewPainter.h"
#include "TrelRegExFilter.h"

namespace {
// The module-level reference to the one window.
TfrmDockableIDENotifications* FormInstance = nullptr;

const char* const strFormName = "frmDockableIDENotifications";
const char* const strFormClassName = "TfrmDockableIDENotifications";

double SystemNow() { return Now(); }

// The list. Qt lays a table view out again, and repaints all of it, whenever its row count
// changes; rows appended after the last one change nothing shown but the scroll bar and the
// rows that land on screen, so such a layout repaints only those. Anything else that may move
// or change the shown rows (a reset, another model, another size, font or scroll position)
// takes the full layout.
class TLogTableView : public QTableView {
 public:
  using QTableView::QTableView;
  void doItemsLayout() override {
    const TLayout now = Current();
    const bool appended = FValid && !FFull && now.FModel == FLast.FModel && now.FRows >= FLast.FRows &&
                          now.SameExceptRows(FLast);
    if (!appended) {
      QTableView::doItemsLayout();
    } else {
      updateGeometries();
      if (now.FRows > FLast.FRows) {
        // Every row has the one fixed height: asking the header for a position would make it
        // sum the heights of all rows.
        const int y = FLast.FRows * FLast.FRowHeight - verticalHeader()->offset();
        if (y < viewport()->height()) viewport()->update(QRect(0, y, viewport()->width(), viewport()->height() - y));
      }
    }
    FLast = Current();
    FValid = true;
    FFull = false;
  }
  void reset() override {
    FFull = true;
    QTableView::reset();
  }
  void setModel(QAbstractItemModel* model) override {
    FFull = true;
    QTableView::setModel(model);
  }

 private:
  struct TLayout {
    const QAbstractItemModel* FModel = nullptr;
    int FRows = 0, FColumns = 0, FRowHeight = 0, FH = 0, FV = 0, FOffset = 0;
    QSize FViewport, FIcons;
    QFont FFont;
    std::vector<int> FWidths;
    bool SameExceptRows(const TLayout& o) const {
      return FColumns == o.FColumns && FRowHeight == o.FRowHeight && FH == o.FH && FV == o.FV &&
             FOffset == o.FOffset && FViewport == o.FViewport && FIcons == o.FIcons && FFont == o.FFont &&
             FWidths == o.FWidths;
    }
  };
  TLayout Current() const {
    TLayout l;
    l.FModel = model();
    l.FRows = model() ? model()->rowCount(rootIndex()) : 0;
    l.FColumns = model() ? model()->columnCount(rootIndex()) : 0;
    l.FRowHeight = verticalHeader()->defaultSectionSize();
    l.FH = horizontalScrollBar()->value();
    l.FV = verticalScrollBar()->value();
    l.FOffset = horizontalHeader()->offset();
    l.FViewport = viewport()->size();
    l.FIcons = iconSize();
    l.FFont = font();
    for (int c = 0; c < l.FColumns; ++c) l.FWidths.push_back(columnWidth(c));
    return l;
  }
  TLayout FLast;
  bool FValid = false;
  bool FFull = true;
};
}  // namespace

uint64_t TfrmDockableIDENotifications::TickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u + 1;
}

double (*TfrmDockableIDENotifications::NowFunction)() = SystemNow;

// ---------------------------------------------------------------------------------------------
// Models
// ---------------------------------------------------------------------------------------------

TLogRowsModel::TLogRowsModel(TfrmDockableIDENotifications* Form) : QAbstractTableModel(Form), FForm(Form) {
  setObjectName(QString::fromLatin1("LogRows"));
}

int TLogRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FForm->RowCount(); }
int TLogRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant TLogRowsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= FForm->RowCount()) return {};
  if (role == Qt::DisplayRole) return FForm->LogViewGetText(FForm->RowRecord(index.row()), index.column());
  if (role == Qt::UserRole) return FForm->RowVisible(index.row());
  return {};
}

void TLogRowsModel::Reset() {
  beginResetModel();
  endResetModel();
}

TLogViewModel::TLogViewModel(TfrmDockableIDENotifications* Form) : QAbstractTableModel(Form), FForm(Form) {}

int TLogViewModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FForm->FModelRows; }

void TLogViewModel::EndReset() {
  FForm->FModelRows = FForm->VisibleRowCount();
  if (FForm->FFlushTimer) FForm->FFlushTimer->stop();
  endResetModel();
}
int TLogViewModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant TLogViewModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= FForm->FModelRows) return {};
  const int32_t rec = FForm->RowRecord(FForm->RowOfVisible(index.row()));
  switch (role) {
    case Qt::DisplayRole:
      return FForm->LogViewGetText(rec, index.column());
    case Qt::DecorationRole: {
      const int img = FForm->LogViewGetImageIndex(rec, index.column(), false);
      if (img >= 0 && size_t(img) < FForm->Images().size()) return FForm->Images()[size_t(img)];
      return {};
    }
    case Qt::TextAlignmentRole:
      return index.column() == 0 ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                 : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    default:
      return {};
  }
}

QVariant TLogViewModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
    if (section == 0) return QString::fromLatin1("Date & Time");
    if (section == 1) return QString::fromLatin1("Message");
  }
  // The date column is right-justified, caption included.
  if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
    return int((section == 0 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
  return {};
}

// ---------------------------------------------------------------------------------------------
// Class-level operations
// ---------------------------------------------------------------------------------------------

TfrmDockableIDENotifications* TfrmDockableIDENotifications::Instance() { return FormInstance; }

void TfrmDockableIDENotifications::CreateDockableBrowser() {
  if (FormInstance) return;
  auto* form = new TfrmDockableIDENotifications(nullptr);
  // Set only now, so that lines sent during construction are not recorded.
  FormInstance = form;
  if (HasFieldAddressHooks()) RegisterFieldAddress(QString::fromLatin1(strFormName), &FormInstance);
  RegisterDesktopFormClass(QString::fromLatin1(strFormClassName), QString::fromLatin1(strFormName),
                           QString::fromLatin1(strFormName));
}

void TfrmDockableIDENotifications::ShowDockableBrowser() {
  CreateDockableBrowser();
  if (!FormInstance) return;
  if (!FormInstance->Floating()) {
    FormInstance->ForceShow();
    FocusWindow(FormInstance);
  } else {
    FormInstance->show();
  }
  FormInstance->setFocus();
}

void TfrmDockableIDENotifications::RemoveDockableBrowser() {
  if (!FormInstance) return;
  if (HasFieldAddressHooks()) UnregisterFieldAddress(&FormInstance);
  // Cleared first, so that lines sent while the window goes are not recorded.
  TfrmDockableIDENotifications* form = std::exchange(FormInstance, nullptr);
  delete form;
}

void TfrmDockableIDENotifications::AddNotification(TTrelIDENotification iNotification,
                                                   const QString& strMessage) {
  TfrmDockableIDENotifications* form = FormInstance;
  if (!form || !form->FCapture) return;
  const double dtNow = NowFunction();
  // Most lines hold no CR: they go to the store without a copy.
  QString strMsg;
  const bool boolHasCR = strMessage.indexOf(u'\r') >= 0;
  if (boolHasCR) {
    strMsg = strMessage;
    strMsg.replace(QLatin1String("\r\n"), QLatin1String("\\n"));
  }
  if (!form->FRegExFilter.isEmpty()) {
    form->FRegExFilter.clear();
    form->FilterMessages();
  }
  const qsizetype i = form->FMessageList.Add(dtNow, boolHasCR ? strMsg : strMessage, iNotification);
  if (form->FMessageFilter.Contains(iNotification)) form->AddViewItem(int32_t(i));
}

// ---------------------------------------------------------------------------------------------
// Construction and destruction
// ---------------------------------------------------------------------------------------------

TfrmDockableIDENotifications::TfrmDockableIDENotifications(QWidget* AOwner)
    : TDockableForm(QString::fromLatin1(strFormClassName), AOwner) {
  setObjectName(QString::fromLatin1(strFormName));
  SetCaption(QString::fromLatin1("IDE Notifications"));
  FFlushTimer = std::make_unique<QTimer>();
  FFlushTimer->setSingleShot(true);
  FFlushTimer->setInterval(0);
  QObject::connect(FFlushTimer.get(), &QTimer::timeout, this, [this] { FlushRows(); });
  CreateLayout();
  DeskSection = QString::fromLatin1(strFormName);
  AutoSave = true;
  SaveStateNecessary = true;
  FIsFiltering = false;
  FCapture = true;
  FLastUpdate = 0;
  CreateVirtualStringTree();
  FMessageList.Clear();
  FMessageFilter = TTrelIDENotifications::All();
  CreateFilterButtons();
  LoadSettings();
  actCaptureUpdate(actCapture);
  for (QAction* a : FFilterActions) actFilterUpdate(a);
  LoadLogFile();
  FUpdateTimer = std::make_unique<QTimer>();
  FUpdateTimer->setInterval(250);
  QObject::connect(FUpdateTimer.get(), &QTimer::timeout, this, [this] { UpdateTimerEvent(); });
  FUpdateTimer->start();
}

TfrmDockableIDENotifications::~TfrmDockableIDENotifications() {
  FUpdateTimer.reset();
  FFlushTimer.reset();
  SaveSettings();
  SaveLogFile();
  // The view goes with the store: no paint may read a record after this.
  FLogView->setModel(nullptr);
  FRows.clear();
  FVisibleRows.clear();
  FMessageList.Clear();
  SaveStateNecessary = true;
}

void TfrmDockableIDENotifications::CreateLayout() {
  resize(635, 337);
  QFont font(QString::fromLatin1("Tahoma"));
  font.setPixelSize(13);
  setFont(font);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  pnlTop = new QFrame(this);
  pnlTop->setObjectName(QString::fromLatin1("pnlTop"));
  pnlTop->setFixedHeight(26);
  pnlTop->setFrameShape(QFrame::NoFrame);
  auto* top = new QHBoxLayout(pnlTop);
  top->setContentsMargins(0, 0, 0, 0);
  top->setSpacing(0);

  tbrMessageFilter = new QToolBar(pnlTop);
  tbrMessageFilter->setObjectName(QString::fromLatin1("tbrMessageFilter"));
  tbrMessageFilter->setIconSize(QSize(16, 16));
  tbrMessageFilter->setToolButtonStyle(Qt::ToolButtonIconOnly);
  tbrMessageFilter->setContentsMargins(1, 1, 1, 1);
  top->addWidget(tbrMessageFilter, 1);

  pnlRetention = new QFrame(pnlTop);
  pnlRetention->setObjectName(QString::fromLatin1("pnlRetention"));
  pnlRetention->setFixedWidth(160);
  pnlRetention->setFrameShape(QFrame::NoFrame);
  lblLogRetention = new QLabel(QString::fromLatin1("Log Retention"), pnlRetention);
  lblLogRetention->setObjectName(QString::fromLatin1("lblLogRetention"));
  lblLogRetention->move(6, 5);
  lblLogRetention->adjustSize();  // its own height, not a default one: the text sits level with the edit
  udLogRetention = new QSpinBox(pnlRetention);
  udLogRetention->setObjectName(QString::fromLatin1("udLogRetention"));
  udLogRetention->setRange(0, 100);
  udLogRetention->setSingleStep(1);
  udLogRetention->setValue(0);
  // The edit box is read-only: the arrows change the value, typing does not.
  if (auto* edit = udLogRetention->findChild<QLineEdit*>()) edit->setReadOnly(true);
  udLogRetention->setGeometry(91, 2, 62, 24);
  top->addWidget(pnlRetention, 0);
  layout->addWidget(pnlTop);

  FImages.clear();
  FImages.push_back(TLogViewPainter::CaptureImage());
  FImages.push_back(TLogViewPainter::ClearImage());

  actCapture = new QAction(QString::fromLatin1("Catpure Notifications"), this);
  actCapture->setObjectName(QString::fromLatin1("actCapture"));
  actCapture->setIcon(FImages[0]);
  actCapture->setCheckable(true);
  QObject::connect(actCapture, &QAction::triggered, this, [this] {
    actCaptureExecute(actCapture);
    actCaptureUpdate(actCapture);
  });
  actClear = new QAction(QString::fromLatin1("actClear"), this);
  actClear->setObjectName(QString::fromLatin1("actClear"));
  actClear->setIcon(FImages[1]);
  QObject::connect(actClear, &QAction::triggered, this, [this] { actClearExecute(actClear); });

  tbtnCapture = new QToolButton(tbrMessageFilter);
  tbtnCapture->setObjectName(QString::fromLatin1("tbtnCapture"));
  tbtnCapture->setDefaultAction(actCapture);
  tbrMessageFilter->addWidget(tbtnCapture);
  tbtnClear = new QToolButton(tbrMessageFilter);
  tbtnClear->setObjectName(QString::fromLatin1("tbtnClear"));
  tbtnClear->setDefaultAction(actClear);
  tbrMessageFilter->addWidget(tbtnClear);
  auto* sep = new QWidget(tbrMessageFilter);
  sep->setObjectName(QString::fromLatin1("tbtnSep1"));
  sep->setFixedWidth(8);
  tbrMessageFilter->addWidget(sep);

  stbStatusBar = new QStatusBar(this);
  stbStatusBar->setObjectName(QString::fromLatin1("stbStatusBar"));
  stbStatusBar->setSizeGripEnabled(false);
  for (int i = 0; i < 2; ++i) {
    FPanels[i] = new QLabel(stbStatusBar);
    FPanels[i]->setObjectName(QString::fromLatin1("stbStatusBarPanel%1").arg(i));
  }
  FPanels[0]->setMinimumWidth(250);
  FPanels[1]->setMinimumWidth(50);
  stbStatusBar->addWidget(FPanels[0], 0);
  stbStatusBar->addWidget(FPanels[1], 1);
}

void TfrmDockableIDENotifications::CreateVirtualStringTree() {
  // A table view: a flat list whose rows all have one height costs the same to lay out for a
  // million rows as for ten.
  FLogView = new TLogTableView(this);
  FLogView->setObjectName(QString::fromLatin1("FLogView"));
  TLogViewPainter::StyleLogView(FLogView);
  FLogView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  FLogView->setSelectionBehavior(QAbstractItemView::SelectRows);
  FLogView->setSelectionMode(QAbstractItemView::SingleSelection);
  FLogView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FLogView->setIconSize(QSize(16, 16));
  FLogView->setTabKeyNavigation(false);
  FRowsModel = new TLogRowsModel(this);
  FViewModel = new TLogViewModel(this);
  FLogView->setModel(FViewModel);
  QHeaderView* header = FLogView->horizontalHeader();
  header->setStretchLastSection(false);
  header->setSectionsMovable(false);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  header->resizeSection(0, 185);
  header->resizeSection(1, 640);
  FDelegate = new TLogViewDelegate(this);
  FLogView->setItemDelegate(FDelegate);
  FLogView->installEventFilter(this);
  if (auto* layout = qobject_cast<QVBoxLayout*>(this->layout())) {
    layout->addWidget(FLogView, 1);
    layout->addWidget(stbStatusBar);
  }
}

// ---------------------------------------------------------------------------------------------
// Capture and clear
// ---------------------------------------------------------------------------------------------

void TfrmDockableIDENotifications::actCaptureExecute(QObject*) { FCapture = !FCapture; }

void TfrmDockableIDENotifications::actCaptureUpdate(QObject* Sender) {
  if (auto* a = qobject_cast<QAction*>(Sender)) a->setChecked(FCapture);
}

void TfrmDockableIDENotifications::actClearExecute(QObject*) {
  FMessageList.Clear();
  ClearRows();
}

TfrmDockableIDENotifications::TRowsChange::TRowsChange(TfrmDockableIDENotifications* Form) : FForm(Form) {
  FForm->FViewModel->BeginReset();
}

TfrmDockableIDENotifications::TRowsChange::~TRowsChange() {
  FForm->FViewModel->EndReset();
  FForm->FRowsModel->Reset();
}

void TfrmDockableIDENotifications::ClearRows() {
  const TRowsChange change(this);
  FRows.clear();
  FRows.shrink_to_fit();
  FVisibleRows.clear();
  FAllVisible = true;
}

// ---------------------------------------------------------------------------------------------
// The list
// ---------------------------------------------------------------------------------------------

bool TfrmDockableIDENotifications::RowVisible(int iRow) const {
  if (FAllVisible) return true;
  return std::binary_search(FVisibleRows.begin(), FVisibleRows.end(), int32_t(iRow));
}

QString TfrmDockableIDENotifications::LogViewGetText(int32_t iRecord, int iColumn) const {
  if (iRecord < 0 || iRecord >= FMessageList.Count()) return {};
  if (iColumn == 0) return TLogViewPainter::FormatDateTime(FMessageList.DateTime(iRecord));
  if (iColumn == 1) return FMessageList.Message(iRecord).toString();
  return {};
}

int TfrmDockableIDENotifications::LogViewGetImageIndex(int32_t iRecord, int iColumn, bool) const {
  if (iColumn != 1 || iRecord < 0 || iRecord >= FMessageList.Count()) return -1;
  return int(FMessageList.NotificationType(iRecord)) + 2;
}

int TfrmDockableIDENotifications::AddViewItem(int32_t iRecord) {
  const int row = int(FRows.size());
  // A new row is visible: every caller has cleared the expression filter first.
  FRows.push_back(iRecord);
  if (!FAllVisible) FVisibleRows.push_back(row);
  if (!FFlushTimer->isActive()) FFlushTimer->start();
  FLastUpdate = TickCount();
  return row;
}

void TfrmDockableIDENotifications::FlushRows() {
  FFlushTimer->stop();
  const int rows = VisibleRowCount();
  if (rows <= FModelRows) return;
  FViewModel->BeginAppend(FModelRows, rows - 1);
  FModelRows = rows;
  FViewModel->EndAppend();
}

void TfrmDockableIDENotifications::UpdateTimerEvent() {
  if (FLastUpdate == 0) return;
  if (FLastUpdate + 250 < TickCount()) {
    FlushRows();
    const int n = VisibleRowCount();
    if (n > 0) {
      const QModelIndex last = FViewModel->index(n - 1, 0);
      FLogView->selectionModel()->select(last, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      FLogView->selectionModel()->setCurrentIndex(last, QItemSelectionModel::NoUpdate);
      FLogView->scrollTo(last);
    } else {
      FLogView->selectionModel()->clear();
    }
    SetStatusPanel(0, QString::fromLatin1("Showing %1 of %2 Messages")
                          .arg(TLogViewPainter::FormatCount(double(RowCount())),
                               TLogViewPainter::FormatCount(double(FMessageList.Count()))));
    FLastUpdate = 0;
  }
}

void TfrmDockableIDENotifications::SetStatusPanel(int iPanel, const QString& strText) {
  stbStatusBar->clearMessage();
  FPanels[iPanel]->setText(strText);
}

bool TfrmDockableIDENotifications::eventFilter(QObject* watched, QEvent* event) {
  if (watched == FLogView && event->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(event);
    const QString text = ke->text();
    QChar key = text.size() == 1 ? text.at(0) : QChar();
    if (ke->key() == Qt::Key_Backspace) key = QChar(0x0008);
    if (ke->key() == Qt::Key_Escape) key = QChar(0x001B);
    if (!key.isNull()) {
      LogViewKeyPress(FLogView, key);
      if (key.isNull()) return true;
    }
  }
  return TDockableForm::eventFilter(watched, event);
}
