#pragma once

#include "RegistosSala.h"

#include <QList>
#include <QWidget>

class DatabaseManager;
class QLabel;
class QPushButton;

// Screen 3: payment of an order in one or several parts.
class PagamentoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PagamentoWidget(DatabaseManager *db, QWidget *parent = nullptr);

    void preparar(int contaId, const QList<ItemComanda> &itens, double total, const QString &mesaNome,
                  const QString &operadorNome, int operadorId, const QList<int> &consultaIds, int mesaId);
    void retraduzir();

signals:
    void pagamentoConcluido();
    void cancelar();

private:
    DatabaseManager *db;
    QPushButton *btnCancelar = nullptr;
};
