#include "GestaoWidget.h"

#include "DatabaseManager.h"
#include "Dialogos.h"
#include "I18n.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

GestaoWidget::GestaoWidget(DatabaseManager *bd, QWidget *parent)
    : QWidget(parent), db(bd)
{
    auto *layout = new QVBoxLayout(this);
    lblTitulo = new QLabel;
    lblTitulo->setProperty("class", QStringLiteral("titulo"));
    layout->addWidget(lblTitulo);
    layout->addStretch();
    auto *barra = new QHBoxLayout;
    btnVoltar = new QPushButton;
    btnVoltar->setObjectName(QStringLiteral("btnVoltar"));
    btnTabelas = new QPushButton;
    btnTabelas->setObjectName(QStringLiteral("btnTabelas"));
    barra->addWidget(btnVoltar);
    barra->addStretch();
    barra->addWidget(btnTabelas);
    layout->addLayout(barra);
    connect(btnVoltar, &QPushButton::clicked, this, &GestaoWidget::voltar);
    connect(btnTabelas, &QPushButton::clicked, this, [this] {
        if (db && db->operadorPodePermissao(operadorId, QStringLiteral("tabelas")))
            emit irTabelas();
        else
            Dialogos::avisar(this, t(QStringLiteral("perm.negado_titulo")), t(QStringLiteral("perm.negado_msg")));
    });
    retraduzir();
}

void GestaoWidget::setSyncClient(WebSyncClient *cliente)
{
    syncClient = cliente;
}

void GestaoWidget::atualizarPermissoes(int id)
{
    operadorId = id;
}

void GestaoWidget::retraduzir()
{
    lblTitulo->setText(t(QStringLiteral("nav.gestao")));
    btnVoltar->setText(t(QStringLiteral("nav.mesas")));
    btnTabelas->setText(t(QStringLiteral("nav.tabelas")));
}
