#include "PagamentoWidget.h"

#include "I18n.h"

#include <QPushButton>
#include <QVBoxLayout>

PagamentoWidget::PagamentoWidget(DatabaseManager *db, QWidget *parent)
    : QWidget(parent), db(db)
{
    auto *layout = new QVBoxLayout(this);
    btnCancelar = new QPushButton;
    btnCancelar->setObjectName(QStringLiteral("btnCancelar"));
    connect(btnCancelar, &QPushButton::clicked, this, &PagamentoWidget::cancelar);
    layout->addStretch();
    layout->addWidget(btnCancelar);
    retraduzir();
}

void PagamentoWidget::preparar(int, const QList<ItemComanda> &, double, const QString &, const QString &, int,
                               const QList<int> &, int)
{
}

void PagamentoWidget::retraduzir()
{
    btnCancelar->setText(t(QStringLiteral("pagamento.cancelar")));
}
