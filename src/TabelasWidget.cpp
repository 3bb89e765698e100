#include "TabelasWidget.h"

#include "I18n.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TabelasWidget::TabelasWidget(DatabaseManager *db, QWidget *parent)
    : QWidget(parent), db(db)
{
    auto *layout = new QVBoxLayout(this);
    lblTitulo = new QLabel;
    lblTitulo->setProperty("class", QStringLiteral("titulo"));
    btnVoltar = new QPushButton;
    btnVoltar->setObjectName(QStringLiteral("btnVoltar"));
    connect(btnVoltar, &QPushButton::clicked, this, &TabelasWidget::voltar);
    layout->addWidget(lblTitulo);
    layout->addStretch();
    layout->addWidget(btnVoltar, 0, Qt::AlignLeft);
    retraduzir();
}

void TabelasWidget::setSyncClient(WebSyncClient *cliente)
{
    syncClient = cliente;
}

void TabelasWidget::atualizarPermissoes(int id)
{
    operadorId = id;
}

void TabelasWidget::retraduzir()
{
    lblTitulo->setText(t(QStringLiteral("tabelas.titulo")));
    btnVoltar->setText(t(QStringLiteral("nav.mesas")));
}
