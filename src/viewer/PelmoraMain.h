#pragma once
// TFPelmora, the viewer's only main window: a toolbar and a page view. It owns one
// document, reused for every file opened, and one drawing surface bound to the page
// image; every user action changes the current sheet or the surface's view and redraws.
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "objects/Context.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;

namespace pel {

class CertificateFileDialogs;
class InstanceLauncher;
class QtCertificateDialogs;
class ProgramContext;
class TImageTarget;
class TGLaser;
class TGPagina;
class TViewNavigator;
class TDocumentWatcher;
class TFindBar;
class TIncompleteBar;
class TThumbnailPanel;
class TCalculationWatch;
class ViewerMemory;
struct DocumentPlace;

// The page view: shows the page image, drawn by the window at the screen's device pixel
// ratio, so one image pixel is one device pixel.
class TPageView : public QWidget {
  Q_OBJECT
 public:
  explicit TPageView(QWidget* parent) : QWidget(parent) {}
  // The image drawn on; device pixels (logical size x devicePixelRatio).
  QImage& Image() { return image_; }
  const QImage& Image() const { return image_; }
  // The view's size in device pixels (at least 1 x 1).
  QSize ImageSizeForView() const;
  // Makes the image as large as the view in device pixels; true when its size changed.
  // Nothing may be painting on the image while it is replaced.
  bool FitImageToView();
  // Image pixel under a point of the view (logical coordinates).
  QPointF ToImagePixel(const QPointF& viewPoint) const;

 signals:
  // After the view has put the page image on the screen.
  void Painted();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
};

class TFPelmora : public QWidget {
  Q_OBJECT
 public:
  // `arguments` are the command line's file names (the program name excluded): the first
  // opens here at the first activation, each further one in a new instance started by
  // `launcher` (null: this program, detached). The launcher is a reference, not owned.
  // The documents are served by a copy of `context` that the window keeps, with its stop
  // button and the trusted folders of its memory added.
  TFPelmora(const ProgramContext& context, QStringList arguments = {},
            InstanceLauncher* launcher = nullptr, QWidget* parent = nullptr);
  // The same served by SharedCoreContext (no devices: texts estimate their size).
  explicit TFPelmora(QStringList arguments = {}, InstanceLauncher* launcher = nullptr,
                     QWidget* parent = nullptr);
  ~TFPelmora() override;

  // Loads `fileName` (UTF-8 path) into the document and shows its first sheet. A failed
  // load leaves the previous document shown. True when the file was loaded; false too,
  // touching nothing, while the shown document is calculating.
  bool OpenDocument(const QString& fileName);
  void UpdateCaption();
  // Re-binds the surface to the page image in the chosen view; undoes the pan.
  void ApplyView();
  // Brings the document's computed content up to date, with the busy box and its stop
  // button should the scripts take long. Nothing while a pass is already running.
  void UpdateCalculations();
  // Whether the document's calculation pass is running (further up the stack: the
  // window is then answering from inside a script).
  bool CalculationRunning() const;
  // Draws the current sheet on the page image and shows it. While the calculation pass
  // runs, nothing: the redraw that ran the pass draws when it ends.
  void Redraw();
  // Zooms in (1.2 times) or out about an image pixel, keeping the page point under it.
  void ZoomAt(QPointF pixel, bool zoomIn);
  // Shows sheet n, clamped to 1..SheetCount; nothing happens when it is already shown.
  void GoToPage(int n);
  // Loads the open file again, keeping the sheet, zoom and pan. False (the document shown
  // kept) when no file is open or it does not load.
  bool Reload();
  // Reload on change: the same, but only when the file reads cleanly. The file is loaded
  // into a document of its own with every message held back; a file cut short, damaged or
  // unreadable (typically caught half-written) leaves the shown document and asks nothing.
  bool ReloadIfComplete();
  // Where the reader is in the shown document.
  DocumentPlace CurrentPlace() const;
  // Remembers places, recent files and trusted folders in `memory` (not owned; null:
  // nothing is remembered, no folder is trusted and the Abrir button has no list). Set
  // before the window is shown.
  void SetMemory(ViewerMemory* memory);
  // The folders whose documents reach files as they name them, as the next document
  // opened (or reloaded) sees them.
  QStringList TrustedFolders() const;
  // Makes `folders` the trusted ones, remembered when the window has memory.
  void SetTrustedFolders(const QStringList& folders);
  // The "Carpetas de confianza" dialog; the list changes when it is accepted.
  void EditTrustedFolders();
  // The entry of the Abrir list that opens it (null without memory).
  QAction* AcCarpetas() const { return acCarpetas_; }
  // The root certificates (DER) that vouch for signers besides the system's store, as the
  // next document opened (or reloaded) is checked against them.
  const std::vector<std::string>& TrustedRoots() const { return context_.trust.roots; }
  // Makes `roots` the trusted ones, remembered when the window has memory.
  void SetTrustedRoots(const std::vector<std::string>& roots);
  // The "Certificados de confianza" dialog; the list changes when it is accepted.
  void EditTrustedRoots();
  // The entry of the Abrir list that opens it (null without memory).
  QAction* AcRaices() const { return acRaices_; }
  // The folder the open dialog starts in: the shown document's, else the last remembered.
  QString OpenDialogFolder() const;
  // The recent-files list under the Abrir button (null without memory).
  QMenu* RecentMenu() const { return recentMenu_; }
  QToolButton* EdAbrir() const { return edAbrir_; }
  TDocumentWatcher& Watcher() { return *watcher_; }
  TCalculationWatch& CalculationWatch() { return *calculationWatch_; }
  TFindBar& FindBar() { return *findBar_; }
  TIncompleteBar& IncompleteBar() { return *incompleteBar_; }
  TThumbnailPanel& Thumbnails() { return *thumbnails_; }
  // The sheet shown after the command line's file opens at the first activation (0: the first).
  void SetStartPage(int n) { startPage_ = n; }
  // Opens `files` as a drop would: more than 10 ask first; the first opens here, each
  // further one in a new instance.
  void OpenDroppedFiles(const QStringList& files);

  // The window's parts, for the program and its tests.
  TGPagina& Document() { return *document_; }
  const ProgramContext& Context() const { return context_; }
  TGLaser& Surface() { return *surface_; }
  TPageView* Imagen() const { return imagen_; }
  QToolButton* BtnPagMas() const { return btnPagMas_; }
  QToolButton* BtnPagMenos() const { return btnPagMenos_; }
  QToolButton* BtnZoomAll() const { return btnZoomAll_; }
  QToolButton* BtnZoomUp() const { return btnZoomUp_; }
  QToolButton* BtnTarvex() const { return btnTarvex_; }
  QLabel* Lbwww() const { return lbwww_; }
  QAction* AcAbrir() const { return acAbrir_; }
  QAction* AcAcercar() const { return acAcercar_; }
  QAction* AcLejos() const { return acLejos_; }
  QAction* AcImprime() const { return acImprime_; }
  QTimer* Timer() const { return timer_; }
  // The signature buttons of the current document, in certificate order; each one's
  // "tag" property is its certificate's 1-based place in the document's store.
  const std::vector<QToolButton*>& SignatureButtons() const { return signatureButtons_; }
  // Top edge, in the page area's coordinates, of the stack of signature buttons at its
  // bottom left; the area's bottom + 1 when the document shows none. Panels laid over the
  // left of the page stop above it so the buttons stay reachable.
  int SignatureButtonsTop() const;
  QMenu* PopupFirma() const { return popupFirma_; }
  QAction* AcExpFirma() const { return acExpFirma_; }
  QAction* FirmaCheck() const { return firmaCheck_; }
  // The certificate (1-based) the signature menu acts on; 0 for none.
  int PopupFirmaTag() const { return popupTag_; }
  // Points the signature menu at the signature button under `globalPos` (none when there
  // is none), as the menu does when it opens.
  void PopupFirmaPopup(QPoint globalPos);
  // The file dialogs of the certificate commands (not owned); null restores the window's
  // own Qt dialogs.
  void SetCertificateDialogs(CertificateFileDialogs* dialogs);
  TViewNavigator& Navigator() { return *navigator_; }
  bool FirstActivationPending() const { return firstActivation_; }
  // Runs once at the window's first activation, after the command line's files are open
  // (file type registration). Empty: nothing.
  void SetFirstActivationAction(std::function<void(TFPelmora&)> action) {
    firstActivationAction_ = std::move(action);
  }

  // The caption before any document is opened.
  static QString InitialCaption();

 signals:
  // After every redraw of the page image, with the surface's FastDraw value of that redraw.
  void Redrawn(int fastDraw);
  // A document was opened or the shown one was replaced by its reloaded file.
  void DocumentReplaced();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TViewNavigator;
  void BuildComponents();
  void PlaceOverlayControls();
  void FormActivate();
  void FormResize();
  void AcAbrirExecute();
  void AcAcercarExecute();
  void AcLejosExecute();
  void AcImprimeExecute();
  void BtnPagMasClick();
  void BtnPagMenosClick();
  void BtnZoomAllClick();
  void ImagenMouseDown(QMouseEvent* event);
  void ImagenMouseMove(QMouseEvent* event);
  void ImagenMouseUp(QMouseEvent* event);
  void TimerTimer();
  bool MouseWheelEventMessage(QWheelEvent* event);
  void BtnTarvexClick();
  void LbwwwClick();
  void BuildSignatureButtons();
  void AcExpFirmaClick();
  void FirmaCheckClick();
  // The certificate of the menu's tag; null when the tag names none.
  const std::string* PopupCertificate() const;
  // The "Certificados de confianza..." entry of the Abrir list.
  QAction* MakeTrustedRootsAction();
  void StartInstance(const QString& fileName);
  void ResetView();
  // Loads the document's file into a new document and shows it in its place at the same
  // sheet and view; `quiet`: only a clean load counts and nothing is shown to the user.
  bool ReplaceDocument(bool quiet);
  void ShowPlace(const DocumentPlace& place);
  void RememberPlace();
  void FillRecentMenu();
  void AfterOpen();
  // The watcher's reload, put off while a dialog or box is open: those run their own event
  // loop, often with the document in use further up the stack (printing, a box shown
  // while loading or drawing), and replacing it there would pull it from under them.
  void ReloadWhenFree();

  // Declared before the document: the document points at it.
  ProgramContext context_;
  std::unique_ptr<TGPagina> document_;
  std::unique_ptr<TImageTarget> target_;
  std::unique_ptr<TGLaser> surface_;
  std::unique_ptr<InstanceLauncher> ownLauncher_;
  InstanceLauncher* launcher_;
  QStringList arguments_;
  int startPage_ = 0;

  bool firstActivation_ = true;
  bool dragging_ = false;
  bool dragMoved_ = false;
  QPointF lastMouse_;  // image pixels
  int wheelRemainder_ = 0;
  std::vector<QToolButton*> signatureButtons_;
  int certificateCount_ = 0;  // the store's size when the buttons were built
  int popupTag_ = 0;
  std::unique_ptr<QtCertificateDialogs> ownDialogs_;
  CertificateFileDialogs* dialogs_ = nullptr;
  std::function<void(TFPelmora&)> firstActivationAction_;

  QFrame* panelBotones_ = nullptr;
  QToolButton* edAbrir_ = nullptr;
  QToolButton* btnImprime_ = nullptr;
  QToolButton* btnAcerca_ = nullptr;
  QToolButton* btnAleja_ = nullptr;
  QLabel* lbVistas_ = nullptr;
  QToolButton* btnZoomAll_ = nullptr;
  QToolButton* btnZoomUp_ = nullptr;
  QFrame* panelImagen_ = nullptr;
  // Above the page area: a document not read whole says so here.
  TIncompleteBar* incompleteBar_ = nullptr;
  TPageView* imagen_ = nullptr;
  QToolButton* btnPagMenos_ = nullptr;
  QToolButton* btnPagMas_ = nullptr;
  QToolButton* btnTarvex_ = nullptr;
  QLabel* lbwww_ = nullptr;
  QAction* acAbrir_ = nullptr;
  QAction* acAcercar_ = nullptr;
  QAction* acLejos_ = nullptr;
  QAction* acImprime_ = nullptr;
  QMenu* popupFirma_ = nullptr;
  QAction* acExpFirma_ = nullptr;
  QAction* firmaCheck_ = nullptr;
  QTimer* timer_ = nullptr;
  TViewNavigator* navigator_ = nullptr;  // owned by the window as a child object
  TDocumentWatcher* watcher_ = nullptr;  // child object
  TFindBar* findBar_ = nullptr;          // child widget
  TThumbnailPanel* thumbnails_ = nullptr;  // child widget
  ViewerMemory* memory_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  QAction* acCarpetas_ = nullptr;  // child of the window
  QAction* acRaices_ = nullptr;    // child of the window
  TCalculationWatch* calculationWatch_ = nullptr;  // child object
  bool reloadWaiting_ = false;
  // The reader stopped the calculation of the document shown.
  bool calculationStopped_ = false;
};

}  // namespace pel
