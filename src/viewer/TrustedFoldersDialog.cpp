/*
 * Edits the list of trusted folders in a modal dialog. BuildTrustedListDialog creates and lays out
 * the explanation, list and buttons on any dialog and hands the pointers back for the caller to
 * connect; TTrustedRootsDialog uses it too. Add normalises the chosen path and selects an existing
 * equal entry instead of adding a second one. Folders reads the item texts back in list order.
 * FollowSelection enables Quitar only while an entry is selected.
 */
#include "viewer/TrustedFoldersDialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace pel {
namespace {

// One spelling per folder, so that a folder added twice shows once.
QString CleanFolder(const QString& folder) { return QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); }

}  // namespace

QString TTrustedFoldersDialog::ExplanationText() {
  return QStringLiteral("Los documentos guardados en estas carpetas pueden leer y escribir ficheros donde indiquen.");
}

TrustedListParts BuildTrustedListDialog(QDialog& dialog, const QString& title, const QString& explanation,
                                        int width) {
  dialog.setWindowTitle(title);
  dialog.setModal(true);
  auto* text = new QLabel(explanation, &dialog);
  text->setWordWrap(true);
  TrustedListParts parts;
  parts.list = new QListWidget(&dialog);
  // With single selection, Quitar removes at most one entry per click.
  parts.list->setSelectionMode(QAbstractItemView::SingleSelection);
  parts.add = new QPushButton(QStringLiteral("Añadir..."), &dialog);
  parts.remove = new QPushButton(QStringLiteral("Quitar"), &dialog);
  // Enter accepts the dialog, never adds or removes by accident.
  for (QPushButton* b : {parts.add, parts.remove}) b->setAutoDefault(false);
  parts.buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  // OK and Cancel only close the dialog; the caller reads Folders after acceptance.
  QObject::connect(parts.buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(parts.buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

  auto* side = new QVBoxLayout;
  side->addWidget(parts.add);
  side->addWidget(parts.remove);
  side->addStretch(1);
  auto* middle = new QHBoxLayout;
  middle->addWidget(parts.list, 1);
  middle->addLayout(side);
  // Each widget is created with the dialog as parent, and the layouts end up under this top
  // layout, so the dialog owns every part returned.
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(text);
  layout->addLayout(middle, 1);
  layout->addWidget(parts.buttons);
  dialog.resize(width, 300);
  return parts;
}

TTrustedFoldersDialog::TTrustedFoldersDialog(const QStringList& folders, QWidget* parent) : QDialog(parent) {
  const TrustedListParts parts =
      BuildTrustedListDialog(*this, QStringLiteral("Carpetas de confianza"), ExplanationText(), 520);
  list_ = parts.list;
  add_ = parts.add;
  remove_ = parts.remove;
  buttons_ = parts.buttons;
  // The given folders are shown as they come; only folders added here pass through CleanFolder.
  for (const QString& folder : folders) list_->addItem(folder);
  connect(add_, &QPushButton::clicked, this, [this] { Add(); });
  connect(remove_, &QPushButton::clicked, this, [this] { RemoveSelected(); });
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { FollowSelection(); });
  // The first call disables Quitar, since nothing is selected yet.
  FollowSelection();
}

QStringList TTrustedFoldersDialog::Folders() const {
  QStringList folders;
  for (int i = 0; i < list_->count(); ++i) folders << list_->item(i)->text();
  return folders;
}

void TTrustedFoldersDialog::Add() {
  const QString chosen =
      choose_ ? choose_(this)
              : QFileDialog::getExistingDirectory(this, QStringLiteral("Añadir carpeta de confianza"), QDir::homePath());
  if (chosen.isEmpty()) return;
  const QString folder = CleanFolder(chosen);
  // The lookup compares the cleaned path with each item's text exactly, so two spellings of the
  // same folder meet here as one.
  const QList<QListWidgetItem*> present = list_->findItems(folder, Qt::MatchExactly);
  QListWidgetItem* item = present.isEmpty() ? new QListWidgetItem(folder, list_) : present.first();
  list_->setCurrentItem(item);
}

void TTrustedFoldersDialog::RemoveSelected() {
  // Deleting a QListWidgetItem also takes it out of the list.
  for (QListWidgetItem* item : list_->selectedItems()) delete item;
  // Nothing stays chosen: a second click on Quitar must not take the next folder too.
  list_->clearSelection();
  FollowSelection();
}

void TTrustedFoldersDialog::FollowSelection() { remove_->setEnabled(!list_->selectedItems().isEmpty()); }

}  // namespace pel
