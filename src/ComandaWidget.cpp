#include "ComandaWidget.h"

#include "I18n.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ComandaWidget::ComandaWidget(DatabaseManager *db, QWidget *parent)
    : QWidget(parent), db(db)
{
    auto *layout = new QVBoxLayout(this);
    lblMesa = new QLabel;
    lblMesa->setProperty("class", QStringLiteral("titulo"));
    btnVoltar = new QPushButton;
    btnVoltar->setObjectName(QStringLiteral("btnVoltar"));
    connect(btnVoltar, &QPushButton::clicked, this, &ComandaWidget::voltarPedido);
    layout->addWidget(lblMesa);
    layout->addStretch();
    layout->addWidget(btnVoltar);
    retraduzir();
}

void ComandaWidget::carregarMesa(int, const QString &nome, int, const QString &)
{
    mesaNome = nome;
    lblMesa->setText(mesaNome);
}

void ComandaWidget::retraduzir()
{
    btnVoltar->setText(t(QStringLiteral("comanda.voltar")));
}
