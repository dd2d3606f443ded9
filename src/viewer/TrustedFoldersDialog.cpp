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

TTrustedFoldersDialog::TTrustedFoldersDialog(const QStringList& folders, QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Carpetas de confianza"));
  setModal(true);
  auto* explanation = new QLabel(ExplanationText(), this);
  explanation->setWordWrap(true);
  list_ = new QListWidget(this);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  for (const QString& folder : folders) list_->addItem(folder);
  add_ = new QPushButton(QStringLiteral("Añadir..."), this);
  remove_ = new QPushButton(QStringLiteral("Quitar"), this);
  for (QPushButton* b : {add_, remove_}) b->setAutoDefault(false);
  connect(add_, &QPushButton::clicked, this, [this] { Add(); });
  connect(remove_, &QPushButton::clicked, this, [this] { RemoveSelected(); });
  connect(list_, &QListWidget::itemSelectionChanged, this, [this] { FollowSelection(); });
  buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* side = new QVBoxLayout;
  side->addWidget(add_);
  side->addWidget(remove_);
  side->addStretch(1);
  auto* middle = new QHBoxLayout;
  middle->addWidget(list_, 1);
  middle->addLayout(side);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(explanation);
  layout->addLayout(middle, 1);
  layout->addWidget(buttons_);
  resize(520, 300);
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
  const QList<QListWidgetItem*> present = list_->findItems(folder, Qt::MatchExactly);
  QListWidgetItem* item = present.isEmpty() ? new QListWidgetItem(folder, list_) : present.first();
  list_->setCurrentItem(item);
}

void TTrustedFoldersDialog::RemoveSelected() {
  for (QListWidgetItem* item : list_->selectedItems()) delete item;
  // Nothing stays chosen: a second click on Quitar must not take the next folder too.
  list_->clearSelection();
  FollowSelection();
}

void TTrustedFoldersDialog::FollowSelection() { remove_->setEnabled(!list_->selectedItems().isEmpty()); }

}  // namespace pel
