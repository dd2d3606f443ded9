/*
 * Runs the viewer's main window: a toolbar, an incomplete-document bar and a page area whose image
 * is drawn by a surface through an image target, with page buttons, signature buttons and an about
 * button laid over it by hand. Every view change goes through ApplyView, which sizes the image and
 * rebuilds the surface, then Redraw, which brings calculations up to date, draws the current sheet
 * and repaints. The target must go before the image it wraps is replaced, and the surface before
 * the target. Documents are opened or reloaded in place, and each one's place is kept in the
 * viewer memory when one is set. Wheel, mouse, resize and label events reach eventFilter, which
 * sends them to handlers.
 */
#include "viewer/PelmoraMain.h"

#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <optional>

#include "document/GPagina.h"
#include "document/ProgramContexts.h"
#include "drawing/Glaser.h"
#include "drawing/QtTargets.h"
#include "support/Messages.h"
#include "viewer/AboutBox.h"
#include "viewer/CalculationWatch.h"
#include "viewer/Icons.h"
#include "viewer/Launcher.h"
#include "viewer/Maker.h"
#include "viewer/PrintDialog.h"
#include "viewer/SignatureButtons.h"
#include "viewer/DocumentWatcher.h"
#include "viewer/FindBar.h"
#include "viewer/IncompleteBar.h"
#include "viewer/ThumbnailPanel.h"
#include "viewer/TrustedFoldersDialog.h"
#include "viewer/ViewNavigator.h"
#include "viewer/ViewerMemory.h"

namespace pel {
namespace {

// The zoom ResetView goes back to, on a right or middle click and on either view button.
constexpr double kInitialZoom = 0.95;
constexpr double kZoomStep = 1.2;
// 1/1.2 as the zoom-out factor has always been written.
constexpr double kZoomOutFactor = 0.8333333333333334;
// After the last drag move, TimerTimer draws once more with FastDraw 0, this many milliseconds
// later.
constexpr int kFullRedrawDelayMs = 500;
// A drop of 10 files opens without asking (one here, nine in new instances); 11 or more ask first.
constexpr int kDropConfirmAbove = 10;
constexpr int kWheelStep = 120;  // one notch, in eighths of a degree

// No focus, so a click leaves the keyboard with the window and its page keys. Width may grow past
// the designed size; height stays fixed.
QToolButton* FlatButton(QWidget* parent, int width, int height) {
  auto* b = new QToolButton(parent);
  b->setAutoRaise(true);
  b->setFocusPolicy(Qt::NoFocus);
  // The designed sizes are minimums: captions must never be cut with this desktop's font.
  b->setMinimumSize(width, height);
  b->setFixedHeight(height);
  b->setIconSize(QSize(16, 16));
  return b;
}

// Buttons laid over the page are not managed by a layout and size themselves.
void FitToContent(QToolButton* b) { b->resize(b->sizeHint().expandedTo(b->minimumSize()).width(), b->height()); }

// The default action gives the button its icon, text, tooltip and enabled state, with the text
// beside the icon.
QToolButton* ActionButton(QWidget* parent, QAction* action) {
  QToolButton* b = FlatButton(parent, 70, 22);
  b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  b->setDefaultAction(action);
  return b;
}

}  // namespace

// ---- page view ----------------------------------------------------------------------

QSize TPageView::ImageSizeForView() const {
  // Device pixels, rounded up so the image covers the widget: 301 wide at ratio 1.5 is 451.5, so
  // 452. Never below 1 by 1, even for a widget with no size yet.
  const qreal dpr = devicePixelRatioF();
  return QSize(std::max(1, static_cast<int>(std::ceil(width() * dpr))),
               std::max(1, static_cast<int>(std::ceil(height() * dpr))));
}

// True only when the image was replaced. The new image is white, so anything drawn before is gone,
// and a target holding the old image must be dropped first, as ApplyView does.
bool TPageView::FitImageToView() {
  const QSize size = ImageSizeForView();
  if (image_.size() == size) return false;
  image_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
  image_.fill(Qt::white);
  return true;
}

// Mouse positions arrive in widget units; the surface's PaperX and PaperY are given image pixels.
QPointF TPageView::ToImagePixel(const QPointF& viewPoint) const { return viewPoint * devicePixelRatioF(); }

void TPageView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const qreal dpr = devicePixelRatioF();
  // One image pixel per device pixel: the image is drawn at its own size in device terms.
  painter.drawImage(QRectF(QPointF(0, 0), QSizeF(image_.size()) / dpr), image_);
  painter.end();
  emit Painted();
}

// ---- window -------------------------------------------------------------------------

QString TFPelmora::InitialCaption() {
  // The caption until a document is loaded; UpdateCaption replaces it with the file name and page.
  return QStringLiteral("Pelmora de documentos de .VXG (") + QLatin1String(maker::kWebAddress) +
         QStringLiteral(") Ver. ") + QLatin1String(maker::kVersion);
}

TFPelmora::TFPelmora(QStringList arguments, InstanceLauncher* launcher, QWidget* parent)
    : TFPelmora(SharedCoreContext(), std::move(arguments), launcher, parent) {}

TFPelmora::TFPelmora(const ProgramContext& context, QStringList arguments, InstanceLauncher* launcher,
                     QWidget* parent)
    : QWidget(parent), context_(context), launcher_(launcher), arguments_(std::move(arguments)) {
  calculationWatch_ = new TCalculationWatch(*this);
  calculationWatch_->Attach(context_.scripts);
  // Without an injected launcher the window makes its own and keeps it alive; an injected one is
  // not owned here.
  if (!launcher_) {
    ownLauncher_ = std::make_unique<ProcessLauncher>();
    launcher_ = ownLauncher_.get();
  }
  ownDialogs_ = std::make_unique<QtCertificateDialogs>(this);
  dialogs_ = ownDialogs_.get();
  // FormCreate
  BuildComponents();
  setWindowTitle(InitialCaption());
  setWindowIcon(Icon(ViewerIcon::Program));
  resize(531, 206);
  setMinimumWidth(375);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());

  // Order matters: an empty document gives the page size, the image is sized before the target
  // wraps it, and the surface is created on that target.
  document_ = std::make_unique<TGPagina>(context_);
  imagen_->FitImageToView();
  target_ = std::make_unique<TImageTarget>(&imagen_->Image());
  surface_ = std::make_unique<TGLaser>();
  surface_->Create(target_.get(), document_->PageWidth(), document_->PageHeight());
  // The page-width view is the starting view.
  btnZoomUp_->setChecked(true);
  navigator_ = new TViewNavigator(*this);
  thumbnails_ = new TThumbnailPanel(*this);
  findBar_ = new TFindBar(*this);
  watcher_ = new TDocumentWatcher(this);
  // A settled change on disk reloads only when no box, popup or calculation is in the way.
  connect(watcher_, &TDocumentWatcher::Settled, this, [this] { ReloadWhenFree(); });
  setAcceptDrops(true);
  setFocusPolicy(Qt::StrongFocus);
  // Application-wide, so a wheel over any child of this window reaches eventFilter; removed in the
  // destructor.
  qApp->installEventFilter(this);
}

TFPelmora::~TFPelmora() {
  qApp->removeEventFilter(this);
  // The navigator filters the events of the panels, which QWidget's destructor still
  // sends (hiding, focus) after this window has stopped being a TFPelmora.
  delete navigator_;
  navigator_ = nullptr;
  // FormDestroy: the surface goes before the target it draws on, then the document.
  surface_.reset();
  target_.reset();
  document_.reset();
}

void TFPelmora::BuildComponents() {
  acAbrir_ = new QAction(Icon(ViewerIcon::Open), QStringLiteral("Abrir"), this);
  acAbrir_->setToolTip(QStringLiteral("Abrir un documento para visualizarlo"));
  acAcercar_ = new QAction(Icon(ViewerIcon::ZoomIn), QStringLiteral("Cerca"), this);
  acAcercar_->setToolTip(QStringLiteral("Acercarse al documento (agrandar)"));
  acLejos_ = new QAction(Icon(ViewerIcon::ZoomOut), QStringLiteral("Lejos"), this);
  acLejos_->setToolTip(QStringLiteral("Aleja el documento (disminuye)"));
  acImprime_ = new QAction(Icon(ViewerIcon::Print), QStringLiteral("Imprime"), this);
  acImprime_->setToolTip(QStringLiteral("Envia el documento a la impresora"));
  for (QAction* a : {acAbrir_, acAcercar_, acLejos_, acImprime_}) a->setStatusTip(a->toolTip());
  connect(acAbrir_, &QAction::triggered, this, [this] { AcAbrirExecute(); });
  connect(acAcercar_, &QAction::triggered, this, [this] { AcAcercarExecute(); });
  connect(acLejos_, &QAction::triggered, this, [this] { AcLejosExecute(); });
  connect(acImprime_, &QAction::triggered, this, [this] { AcImprimeExecute(); });

  // The signature buttons' menu.
  popupFirma_ = new QMenu(this);
  acExpFirma_ = popupFirma_->addAction(Icon(ViewerIcon::ExportCertificate),
                                       QStringLiteral("Exporta a fichero el certificado de firma digital"));
  firmaCheck_ = popupFirma_->addAction(Icon(ViewerIcon::ValidateCertificate),
                                       QStringLiteral("Valida el certificado de firma utilizado"));
  connect(acExpFirma_, &QAction::triggered, this, [this] { AcExpFirmaClick(); });
  connect(firmaCheck_, &QAction::triggered, this, [this] { FirmaCheckClick(); });

  // Toolbar.
  panelBotones_ = new QFrame(this);
  panelBotones_->setFixedHeight(26);
  panelBotones_->setFrameShape(QFrame::NoFrame);
  auto* bar = new QHBoxLayout(panelBotones_);
  bar->setContentsMargins(2, 2, 4, 2);
  bar->setSpacing(1);
  edAbrir_ = ActionButton(panelBotones_, acAbrir_);
  QFont arial = edAbrir_->font();
  arial.setFamily(QStringLiteral("Arial"));
  edAbrir_->setFont(arial);
  btnImprime_ = ActionButton(panelBotones_, acImprime_);
  btnAcerca_ = ActionButton(panelBotones_, acAcercar_);
  btnAleja_ = ActionButton(panelBotones_, acLejos_);
  for (QToolButton* b : {edAbrir_, btnImprime_, btnAcerca_, btnAleja_}) bar->addWidget(b);
  bar->addStretch(1);
  lbVistas_ = new QLabel(QStringLiteral("Vistas:"), panelBotones_);
  bar->addWidget(lbVistas_);
  bar->addSpacing(3);
  btnZoomAll_ = FlatButton(panelBotones_, 23, 22);
  btnZoomAll_->setIcon(Icon(ViewerIcon::ViewWholePage));
  btnZoomAll_->setToolTip(QStringLiteral("Página entera"));
  btnZoomUp_ = FlatButton(panelBotones_, 23, 22);
  btnZoomUp_->setIcon(Icon(ViewerIcon::ViewPageWidth));
  btnZoomUp_->setToolTip(QStringLiteral("Ancho de página"));
  for (QToolButton* b : {btnZoomAll_, btnZoomUp_}) {
    // One of the two is always down, like a radio group.
    b->setCheckable(true);
    b->setAutoExclusive(true);
    bar->addWidget(b);
    // Both view buttons do the same: ResetView, after which the one now checked decides in
    // ApplyView between fitting the width and the whole page.
    connect(b, &QToolButton::clicked, this, [this] { BtnZoomAllClick(); });
  }

  // Page area.
  panelImagen_ = new QFrame(this);
  panelImagen_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  panelImagen_->setLineWidth(2);
  auto* pageLayout = new QVBoxLayout(panelImagen_);
  pageLayout->setContentsMargins(2, 2, 2, 2);
  // The page's mouse presses, moves and releases are consumed in eventFilter; its resizes redraw
  // the page.
  imagen_ = new TPageView(panelImagen_);
  imagen_->setCursor(Qt::PointingHandCursor);
  imagen_->setMouseTracking(false);
  imagen_->installEventFilter(this);
  pageLayout->addWidget(imagen_);
  // The overlay controls are outside any layout, so they are placed again on each resize of the
  // page area.
  panelImagen_->installEventFilter(this);

  // Hidden until UpdateCaption shows them for a page that has a neighbour.
  btnPagMenos_ = FlatButton(panelImagen_, 63, 22);
  btnPagMenos_->setText(QStringLiteral("- Pág."));
  btnPagMenos_->setIcon(Icon(ViewerIcon::PagePrevious));
  btnPagMenos_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  FitToContent(btnPagMenos_);
  btnPagMenos_->hide();
  connect(btnPagMenos_, &QToolButton::clicked, this, [this] { BtnPagMenosClick(); });
  btnPagMas_ = FlatButton(panelImagen_, 63, 22);
  btnPagMas_->setText(QStringLiteral("Pág.+"));
  btnPagMas_->setIcon(Icon(ViewerIcon::PageNext));
  btnPagMas_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnPagMas_->setLayoutDirection(Qt::RightToLeft);  // glyph on the right
  FitToContent(btnPagMas_);
  btnPagMas_->hide();
  connect(btnPagMas_, &QToolButton::clicked, this, [this] { BtnPagMasClick(); });

  btnTarvex_ = FlatButton(panelImagen_, 23, 24);
  btnTarvex_->setIcon(Icon(ViewerIcon::Program));
  btnTarvex_->setToolTip(QStringLiteral("Acerca de..."));
  connect(btnTarvex_, &QToolButton::clicked, this, [this] { BtnTarvexClick(); });
  // Bold and underlined while hovered; a click opens the web address, both through eventFilter.
  lbwww_ = new QLabel(QLatin1String(maker::kWebAddress), panelImagen_);
  QFont lbFont = lbwww_->font();
  lbFont.setFamily(QStringLiteral("Arial"));
  lbwww_->setFont(lbFont);
  lbwww_->setAttribute(Qt::WA_TranslucentBackground);
  lbwww_->setCursor(Qt::PointingHandCursor);
  lbwww_->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(panelBotones_);
  // Between the toolbar and the page area; the page area's stretch of 1 gives it all the remaining
  // height.
  incompleteBar_ = new TIncompleteBar(this);
  layout->addWidget(incompleteBar_);
  layout->addWidget(panelImagen_, 1);

  // Single shot and restarted on every drag move, so only the last move leads to a full redraw.
  timer_ = new QTimer(this);
  timer_->setInterval(kFullRedrawDelayMs);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, [this] { TimerTimer(); });
}

void TFPelmora::PlaceOverlayControls() {
  const QRect area = panelImagen_->contentsRect();
  btnPagMenos_->move(area.left() + 3, area.top() + 3);
  // QRect's right() is one pixel inside the edge, hence the +1. With right() 799 and a 60-wide
  // button: 799 - 3 - 60 + 1 = 737, so the button ends at 796 and leaves 3 pixels free.
  btnPagMas_->move(area.right() - 3 - btnPagMas_->width() + 1, area.top() + 3);
  btnTarvex_->move(area.right() - btnTarvex_->width() + 1, area.bottom() - btnTarvex_->height() + 1);
  lbwww_->adjustSize();
  // Centred against the about button: with a 24-high button and a 16-high label the label starts
  // 20 above the bottom, 4 above the button's bottom and 4 below its top.
  lbwww_->move(btnTarvex_->x() - lbwww_->width() - 2,
               area.bottom() - lbwww_->height() - (btnTarvex_->height() - lbwww_->height()) / 2);
  // Raised so they stay on top of the page view, which fills the same area.
  for (QWidget* w : {static_cast<QWidget*>(btnPagMenos_), static_cast<QWidget*>(btnPagMas_),
                     static_cast<QWidget*>(btnTarvex_), static_cast<QWidget*>(lbwww_)})
    w->raise();
  // Stacked upwards from the bottom by certificate number: certificates that are not a
  // signer's keep their place empty.
  for (QToolButton* b : signatureButtons_) {
    const int tag = b->property("tag").toInt();
    // Each slot is 27 pixels, counted up from the bottom by certificate number: with 3
    // certificates, tag 3 starts 27 above the bottom, tag 1 starts 81 above it, and a missing tag
    // 2 leaves its slot empty.
    b->move(area.left() + 5, area.bottom() + 1 - 27 * (certificateCount_ - tag + 1));
    b->raise();
  }
}

// The highest top of the signature buttons; with none it is just below the area, bottom() + 1.
int TFPelmora::SignatureButtonsTop() const {
  const QRect area = panelImagen_->contentsRect();
  int top = area.bottom() + 1;
  // Computed as the buttons are placed, not read off them: a resize may reach the caller
  // before the buttons have moved.
  for (const QToolButton* b : signatureButtons_)
    top = std::min(top, area.bottom() + 1 - 27 * (certificateCount_ - b->property("tag").toInt() + 1));
  return top;
}

// ---- activation, resize, view ------------------------------------------------------

void TFPelmora::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Deferred so FormActivate runs after the window is shown; firstActivation_ keeps later shows
  // from repeating it.
  if (firstActivation_) QTimer::singleShot(0, this, [this] { FormActivate(); });
}

void TFPelmora::FormActivate() {
  if (!firstActivation_) return;
  firstActivation_ = false;
  showMaximized();
  // Lets the maximised size take effect before the size check below reads it.
  QCoreApplication::processEvents();
  // Without a window manager nobody maximises the window: take the screen's free area
  // rather than stay at the small designed size.
  if (QScreen* screen = this->screen(); screen && !isFullScreen()) {
    const QRect free = screen->availableGeometry();
    // On a 1920 by 1040 free area a 531-wide window is under 960, so it takes the whole free area.
    if (width() < free.width() / 2 || height() < free.height() / 2) setGeometry(free);
    QCoreApplication::processEvents();
  }
  ApplyView();
  Redraw();
  setFocus();
  // Opened after the window is laid out, so that a failure's box stands over a real window.
  if (!arguments_.isEmpty()) {
    // The start page is honoured only when the first file opens; each further argument gets its
    // own instance.
    if (OpenDocument(arguments_.first()) && startPage_ > 0) GoToPage(startPage_);
    for (int i = 1; i < arguments_.size(); ++i) StartInstance(arguments_[i]);
  }
  // File type registration runs here once it exists for this platform.
  if (firstActivationAction_) firstActivationAction_(*this);
}

// The page is redrawn on the page view's own resize, caught in eventFilter, not here.
void TFPelmora::resizeEvent(QResizeEvent* event) { QWidget::resizeEvent(event); }

void TFPelmora::FormResize() {
  ApplyView();
  Redraw();
}

// Image and target are rebuilt only when the view's device size changed; the surface is rebuilt on
// every call from the page size in the chosen mode.
void TFPelmora::ApplyView() {
  if (imagen_->ImageSizeForView() != imagen_->Image().size()) {
    // The old target may still paint on the old image: it goes first.
    target_.reset();
    imagen_->FitImageToView();
    target_ = std::make_unique<TImageTarget>(&imagen_->Image());
  }
  const double w = document_->PageWidth();
  const double h = document_->PageHeight();
  if (btnZoomUp_->isChecked()) surface_->CreateFitWidth(target_.get(), w, h);
  else surface_->Create(target_.get(), w, h);
}

bool TFPelmora::CalculationRunning() const { return calculationWatch_->Running() || document_->Calculating; }

void TFPelmora::UpdateCalculations() {
  // Skipped during a pass further up the stack and when the document has nothing to recalculate.
  if (CalculationRunning() || !document_->NeedsRecalc) return;
  {
    // The pass ends at the closing brace, before LastPassStopped is asked about it.
    TCalculationWatch::Pass pass(*calculationWatch_);
    document_->UpdateCalculations();
  }
  // The caption changes only on the first stop; opening or replacing a document clears the flag.
  if (calculationWatch_->LastPassStopped() && !calculationStopped_) {
    calculationStopped_ = true;
    UpdateCaption();
  }
}

void TFPelmora::Redraw() {
  // Reached from inside a running script (a timer or a resize under the busy box): the
  // redraw further up draws once the pass is over.
  if (CalculationRunning()) return;
  // Read before the draw, so Redrawn reports the mode the redraw was asked for.
  const int fastDraw = surface_->FastDraw;
  KeepPageInView(*surface_, imagen_->Image().size());
  {
    // The quick redraws of a drag would only make the cursor flicker.
    std::unique_ptr<BusyCursor> busy;
    if (surface_->FastDraw == 0) busy = std::make_unique<BusyCursor>();
    UpdateCalculations();
    document_->DrawSheet(*surface_);
  }
  // Flush, then update schedules paintEvent, which copies the image onto the widget.
  target_->Flush();
  imagen_->update();
  emit Redrawn(fastDraw);
}

void TFPelmora::ResetView() {
  surface_->Zoom = kInitialZoom;
  FormResize();
}

void TFPelmora::BtnZoomAllClick() { ResetView(); }

// ---- documents and pages -----------------------------------------------------------

bool TFPelmora::OpenDocument(const QString& fileName) {
  // The document is in use further up the stack.
  if (CalculationRunning()) return false;
  // Absolute so the name the document is loaded, watched and remembered by is the same.
  const QString absolute = AbsoluteFileName(fileName);
  // The place in the document being left is kept before another one takes over.
  RememberPlace();
  // encodeName gives the local 8-bit file name that the loader takes as a std::string.
  if (!document_->LoadFromFile(QFile::encodeName(absolute).toStdString())) return false;
  calculationStopped_ = false;
  UpdateCaption();
  BuildSignatureButtons();
  ApplyView();
  // A remembered place restores view mode, zoom, centre and sheet; otherwise the fresh view is
  // simply drawn.
  if (std::optional<DocumentPlace> place = memory_ ? memory_->PlaceOf(absolute) : std::nullopt) ShowPlace(*place);
  else Redraw();
  AfterOpen();
  return true;
}

void TFPelmora::AfterOpen() {
  incompleteBar_->ShowFor(document_->Integrity);
  watcher_->Watch(QFile::decodeName(QByteArray::fromStdString(document_->FileName())));
  // Remembered at once, not only at close, so the file is in memory even if the reader never
  // moves.
  if (memory_) RememberPlace();
  emit DocumentReplaced();
}

DocumentPlace TFPelmora::CurrentPlace() const {
  DocumentPlace place;
  // At least sheet 1, even when the document reports no current sheet.
  place.sheet = std::max(1, document_->CurrentSheetNumber);
  place.zoom = surface_->Zoom;
  place.centreX = surface_->ViewCentreX;
  place.centreY = surface_->ViewCentreY;
  place.pageWidthView = btnZoomUp_->isChecked();
  return place;
}

void TFPelmora::ShowPlace(const DocumentPlace& place) {
  (place.pageWidthView ? btnZoomUp_ : btnZoomAll_)->setChecked(true);
  ApplyView();
  // Set after ApplyView, so the rebuilt surface carries the remembered zoom and centre.
  surface_->Zoom = ClampViewZoom(place.zoom);
  surface_->ViewCentreX = place.centreX;
  surface_->ViewCentreY = place.centreY;
  // A remembered sheet past the end is pulled back: sheet 7 of a file now 5 sheets long shows
  // sheet 5.
  document_->SetCurrentSheet(std::clamp(place.sheet, 1, std::max(1, document_->SheetCount())));
  UpdateCaption();
  Redraw();
}

void TFPelmora::RememberPlace() {
  // Nothing to do without a memory or without a loaded document.
  if (!memory_ || document_->FileName().empty()) return;
  memory_->Remember(QFile::decodeName(QByteArray::fromStdString(document_->FileName())), CurrentPlace());
}

void TFPelmora::SetMemory(ViewerMemory* memory) {
  memory_ = memory;
  SetTrustedFolders(memory_ ? memory_->TrustedFolders() : QStringList());
  SetTrustedRoots(memory_ ? memory_->TrustedRoots() : std::vector<std::string>());
  // The menu and its actions are built only once; a later call with a memory only changes the
  // trusted lists.
  if (!memory_ || recentMenu_) return;
  // The list hangs from the button's arrow; a click on the button itself still opens the
  // dialog as it always did.
  recentMenu_ = new QMenu(edAbrir_);
  connect(recentMenu_, &QMenu::aboutToShow, this, [this] { FillRecentMenu(); });
  // Where documents are opened from is where the reader decides which of them to trust.
  acCarpetas_ = new QAction(QStringLiteral("Carpetas de confianza..."), this);
  acCarpetas_->setToolTip(TTrustedFoldersDialog::ExplanationText());
  acCarpetas_->setStatusTip(acCarpetas_->toolTip());
  connect(acCarpetas_, &QAction::triggered, this, [this] { EditTrustedFolders(); });
  acRaices_ = MakeTrustedRootsAction();
  edAbrir_->setMenu(recentMenu_);
  // The arrow opens the recent list; the body of the button still runs the open dialog.
  edAbrir_->setPopupMode(QToolButton::MenuButtonPopup);
  FillRecentMenu();
}

void TFPelmora::FillRecentMenu() {
  // Rebuilt before each showing, so it follows the memory's current list.
  recentMenu_->clear();
  const QStringList files = memory_ ? memory_->RecentFiles() : QStringList();
  if (files.isEmpty())
    recentMenu_->addAction(QStringLiteral("(no hay documentos recientes)"))->setEnabled(false);
  int n = 0;
  for (const QString& file : files) {
    // The number is the accelerator; a "&" in a name is shown, not taken for one.
    QString label = QFileInfo(file).fileName();
    label.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The accelerator cycles: files 1 to 9 get &1 to &9, the tenth &0, the eleventh &1 again.
    QAction* a = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(++n % 10).arg(label));
    a->setToolTip(file);
    a->setStatusTip(file);
    a->setData(file);
    // The full path is captured, not the shown name.
    connect(a, &QAction::triggered, this, [this, file] { OpenDocument(file); });
  }
  recentMenu_->addSeparator();
  recentMenu_->addAction(acRaices_);
  recentMenu_->addAction(acCarpetas_);
}

QStringList TFPelmora::TrustedFolders() const {
  QStringList folders;
  for (const std::string& folder : context_.fileRoots.trustedFolders)
    folders << QFile::decodeName(QByteArray::fromStdString(folder));
  return folders;
}

void TFPelmora::SetTrustedFolders(const QStringList& folders) {
  // The document shown keeps the roots it was loaded with; the next load (an open, F5, a
  // change on disk) takes these.
  context_.fileRoots.trustedFolders.clear();
  for (const QString& folder : folders)
    context_.fileRoots.trustedFolders.push_back(QFile::encodeName(folder).toStdString());
  // Written only when different: SetMemory passes the memory's own list here, and that causes no
  // write.
  if (memory_ && memory_->TrustedFolders() != folders) memory_->SetTrustedFolders(folders);
}

void TFPelmora::EditTrustedFolders() {
  TTrustedFoldersDialog dialog(TrustedFolders(), this);
  if (dialog.exec() == QDialog::Accepted) SetTrustedFolders(dialog.Folders());
}

QString TFPelmora::OpenDialogFolder() const {
  // The shown document's folder first, then the memory's last folder, else an empty start folder.
  if (!document_->FileName().empty())
    return QFileInfo(QFile::decodeName(QByteArray::fromStdString(document_->FileName()))).absolutePath();
  return memory_ ? memory_->LastFolder() : QString();
}

void TFPelmora::closeEvent(QCloseEvent* event) {
  RememberPlace();
  QWidget::closeEvent(event);
}

void TFPelmora::UpdateCaption() {
  const int current = document_->CurrentSheetNumber;
  const int count = document_->SheetCount();
  const QString name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(document_->FileName()))).fileName();
  // A stopped calculation leaves values the file stored or none: the caption says so
  // for as long as the document is shown.
  setWindowTitle(name + QStringLiteral(" - Página ") + QString::number(current) + QStringLiteral(" de ") +
                 QString::number(count) + (calculationStopped_ ? QStringLiteral(" (cálculo detenido)") : QString()));
  // Shown only where a neighbour page exists; a one-sheet document shows neither.
  btnPagMenos_->setVisible(current > 1);
  btnPagMas_->setVisible(current < count);
}

void TFPelmora::GoToPage(int n) {
  if (CalculationRunning()) return;
  n = std::max(n, 1);
  // A press of Pág.+ on the last of 5 sheets asks for 6, is clamped to 5 and returns below without
  // a redraw.
  n = std::min(n, document_->SheetCount());
  if (n == document_->CurrentSheetNumber) return;
  document_->SetCurrentSheet(n);
  UpdateCaption();
  Redraw();
}

bool TFPelmora::Reload() { return ReplaceDocument(false); }

bool TFPelmora::ReloadIfComplete() { return ReplaceDocument(true); }

void TFPelmora::ReloadWhenFree() {
  // While something is in the way, retries every settle interval; reloadWaiting_ keeps at most one
  // retry pending.
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget() || CalculationRunning()) {
    if (reloadWaiting_) return;
    reloadWaiting_ = true;
    QTimer::singleShot(TDocumentWatcher::kSettleMs, this, [this] {
      reloadWaiting_ = false;
      ReloadWhenFree();
    });
    return;
  }
  ReloadIfComplete();
}

bool TFPelmora::ReplaceDocument(bool quiet) {
  if (document_->FileName().empty() || CalculationRunning()) return false;
  const std::string fileName = document_->FileName();
  // Loaded into a fresh document with the same context, so the shown one stays in place until the
  // new one is ready.
  auto fresh = std::make_unique<TGPagina>(document_->Context());
  if (quiet) {
    // The quiet path first checks the file looks whole on disk, then loads with messages recorded
    // rather than shown.
    if (!TDocumentWatcher::LooksWhole(QFile::decodeName(QByteArray::fromStdString(fileName)))) return false;
    RecordingMessages held;
    bool loaded;
    {
      ScopedMessageService scoped(&held);
      loaded = fresh->LoadFromFile(fileName);
    }
    // Any complaint means the file was caught mid-write or is damaged: the next change
    // brings it back.
    if (!loaded || !held.entries.empty() || !fresh->Integrity.Complete()) return false;
  } else if (!fresh->LoadFromFile(fileName)) {
    return false;
  }
  // Read from the old document before the swap, so the reader keeps their sheet, zoom and centre.
  const DocumentPlace place = CurrentPlace();
  document_ = std::move(fresh);
  calculationStopped_ = false;
  BuildSignatureButtons();
  ShowPlace(place);
  AfterOpen();
  return true;
}

void TFPelmora::BtnPagMasClick() { GoToPage(document_->CurrentSheetNumber + 1); }
void TFPelmora::BtnPagMenosClick() { GoToPage(document_->CurrentSheetNumber - 1); }

// ---- actions ------------------------------------------------------------------------

void TFPelmora::AcAbrirExecute() {
  const QString name = QFileDialog::getOpenFileName(
      this, QStringLiteral("Abrir"), OpenDialogFolder(),
      QStringLiteral("Documentos (*.VXG *.VXGS *.vxg *.vxgs);;Todos (*)"));
  if (!name.isEmpty()) OpenDocument(name);
}

void TFPelmora::AcAcercarExecute() {
  surface_->Zoom = ClampViewZoom(surface_->Zoom * kZoomStep);
  Redraw();
}

void TFPelmora::AcLejosExecute() {
  surface_->Zoom = ClampViewZoom(surface_->Zoom / kZoomStep);
  Redraw();
}

void TFPelmora::AcImprimeExecute() {
  if (CalculationRunning()) return;
  // Printing brings the document up to date before each sheet; done here first, a long
  // pass has the busy box and its stop button.
  UpdateCalculations();
  PrintDocumentAsking(*document_, this);
}

// The paper point under the pixel is found before and after the zoom, and the view pans by the
// difference so that point stays under the cursor.
void TFPelmora::ZoomAt(QPointF pixel, bool zoomIn) {
  const double x0 = surface_->PaperX(pixel.x());
  const double y0 = surface_->PaperY(pixel.y());
  surface_->Zoom = ClampViewZoom(surface_->Zoom * (zoomIn ? kZoomStep : kZoomOutFactor));
  const double x1 = surface_->PaperX(pixel.x());
  const double y1 = surface_->PaperY(pixel.y());
  surface_->Pan(x0 - x1, y0 - y1);
  Redraw();
}

// ---- mouse --------------------------------------------------------------------------

void TFPelmora::ImagenMouseDown(QMouseEvent* event) {
  // Any button starts a drag; the release tells a click from a drag by dragMoved_.
  dragging_ = true;
  dragMoved_ = false;
  lastMouse_ = imagen_->ToImagePixel(event->position());
  imagen_->setCursor(Qt::SizeAllCursor);
}

void TFPelmora::ImagenMouseMove(QMouseEvent* event) {
  if (!dragging_) return;
  const QPointF now = imagen_->ToImagePixel(event->position());
  // A move to the same pixel draws nothing and does not count as moving.
  if (now == lastMouse_) return;
  dragMoved_ = true;
  // Pans by the paper distance between the last and current pixel, so the page follows the cursor.
  surface_->Pan(surface_->PaperX(lastMouse_.x()) - surface_->PaperX(now.x()),
                surface_->PaperY(lastMouse_.y()) - surface_->PaperY(now.y()));
  timer_->stop();
  // A fast draw for this move only, then back to 0; the restarted timer brings the full draw after
  // the last move.
  surface_->FastDraw = 1;
  Redraw();
  surface_->FastDraw = 0;
  timer_->start();
  lastMouse_ = now;
}

void TFPelmora::TimerTimer() {
  timer_->stop();
  surface_->FastDraw = 0;
  Redraw();
}

void TFPelmora::ImagenMouseUp(QMouseEvent* event) {
  if (dragging_ && !dragMoved_) {
    // A click without a move: right or middle resets the view, left zooms in at the clicked point.
    if (event->button() == Qt::RightButton || event->button() == Qt::MiddleButton) ResetView();
    else if (event->button() == Qt::LeftButton) ZoomAt(imagen_->ToImagePixel(event->position()), true);
  }
  dragging_ = false;
  imagen_->setCursor(Qt::PointingHandCursor);
}

bool TFPelmora::MouseWheelEventMessage(QWheelEvent* event) {
  // Wheel turns over an inactive window are left to Qt.
  if (!isActiveWindow()) return false;
  // The navigator's own panels take the wheel first.
  if (navigator_->Wheel(event)) return true;
  const QPoint local = imagen_->mapFromGlobal(event->globalPosition().toPoint());
  const QPointF pixel = imagen_->ToImagePixel(QPointF(local));
  // Touchpads send many small steps; a zoom step is one whole notch, and a purely
  // sideways scroll zooms nothing.
  wheelRemainder_ += event->angleDelta().y();
  const QImage& image = imagen_->Image();
  while (std::abs(wheelRemainder_) >= kWheelStep) {
    const bool forward = wheelRemainder_ > 0;
    wheelRemainder_ += forward ? -kWheelStep : kWheelStep;
    // A notch with the cursor outside the image is used up without zooming.
    if (pixel.x() > 0 && pixel.x() < image.width() && pixel.y() > 0 && pixel.y() < image.height())
      ZoomAt(pixel, forward);
  }
  // Always consumed, so no scroll area under the cursor scrolls as well.
  return true;
}

// ---- keys and drops -----------------------------------------------------------------

void TFPelmora::keyPressEvent(QKeyEvent* event) {
  const int current = document_->CurrentSheetNumber;
  switch (event->key()) {
    case Qt::Key_PageDown:
    case Qt::Key_Right:
    case Qt::Key_Down: GoToPage(current + 1); break;
    case Qt::Key_PageUp:
    case Qt::Key_Left:
    case Qt::Key_Up: GoToPage(current - 1); break;
    case Qt::Key_Home: GoToPage(1); break;
    case Qt::Key_End: GoToPage(document_->SheetCount()); break;
    case Qt::Key_F9:
      // F9 with any modifier but the keypad one goes on to the base class unchanged.
      if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return QWidget::keyPressEvent(event);
      thumbnails_->Toggle();
      break;
    default:
      // Other keys go to the find bar, then to the navigator; only if neither takes them does the
      // base class see them.
      if (findBar_->KeyPress(event) || navigator_->KeyPress(event)) break;
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
}

void TFPelmora::dragEnterEvent(QDragEnterEvent* event) {
  // Only drags that carry URLs are accepted; which ones are local is sorted out on drop.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TFPelmora::dropEvent(QDropEvent* event) {
  QStringList files;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) files << url.toLocalFile();
  event->acceptProposedAction();
  // Opening may show boxes; let the drag source finish first.
  QTimer::singleShot(0, this, [this, files] { OpenDroppedFiles(files); });
}

void TFPelmora::OpenDroppedFiles(const QStringList& files) {
  if (files.isEmpty()) return;
  if (files.size() > kDropConfirmAbove) {
    const std::string text = "Ha arrastrado " + NoTr(std::to_string(files.size())) +
                             " archivos.\n¿seguro que quiere abrirlos todos?";
    if (!Messages().AskOkCancel("CONFIRMACIÓN", text, true)) return;
  }
  // The first file opens in this window and each of the rest in a new instance.
  OpenDocument(files.first());
  for (int i = 1; i < files.size(); ++i) StartInstance(files[i]);
}

void TFPelmora::StartInstance(const QString& fileName) {
  // A failed start is reported with the program's path, once per file.
  if (launcher_->Start(fileName)) return;
  ShowWarning("Error", "El programa " + NoTr(QCoreApplication::applicationFilePath().toStdString()) +
                           " no ha podido ser ejecutado");
}

// ---- about --------------------------------------------------------------------------

void TFPelmora::BtnTarvexClick() {
  TFAcercaDe about(this);
  about.exec();
}

void TFPelmora::LbwwwClick() { QDesktopServices::openUrl(QUrl(MakerWebUrl())); }

// ---- event routing ------------------------------------------------------------------

bool TFPelmora::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Wheel) {
    // The application-wide wheel hook: wherever the wheel turns in this window, the page
    // zooms at the cursor.
    auto* w = qobject_cast<QWidget*>(watched);
    // The navigator's panels handle their own wheel.
    if (w && navigator_->OwnsWidget(w)) return false;
    // Wheel events from other windows are left alone.
    if (w && w->window() == this) return MouseWheelEventMessage(static_cast<QWheelEvent*>(event));
    return false;
  }
  if (watched == imagen_) {
    switch (event->type()) {
      case QEvent::MouseButtonPress: ImagenMouseDown(static_cast<QMouseEvent*>(event)); return true;
      case QEvent::MouseMove: ImagenMouseMove(static_cast<QMouseEvent*>(event)); return true;
      case QEvent::MouseButtonRelease: ImagenMouseUp(static_cast<QMouseEvent*>(event)); return true;
      case QEvent::Resize:
        // Resizes before the first activation are not drawn; FormActivate does the first ApplyView
        // and Redraw.
        if (!firstActivation_) FormResize();
        return false;
      default: return false;
    }
  }
  if (watched == panelImagen_ && event->type() == QEvent::Resize) {
    PlaceOverlayControls();
    return false;
  }
  if (watched == lbwww_) {
    QFont f = lbwww_->font();
    switch (event->type()) {
      case QEvent::Enter:
        f.setBold(true);
        f.setUnderline(true);
        lbwww_->setFont(f);
        // Bold changes the label's width, and it is placed right-aligned against the about button,
        // so it is placed again.
        PlaceOverlayControls();
        return false;
      case QEvent::Leave:
        f.setBold(false);
        f.setUnderline(false);
        lbwww_->setFont(f);
        PlaceOverlayControls();
        return false;
      // The release is consumed so the label does nothing else with it.
      case QEvent::MouseButtonRelease: LbwwwClick(); return true;
      default: return false;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace pel
