#pragma once

#include "RegistosSala.h"

#include <QList>
#include <QWidget>

class DatabaseManager;
class QLabel;
class QPushButton;

// Screen 2: the order of one table or of the counter.
class ComandaWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ComandaWidget(DatabaseManager *db, QWidget *parent = nullptr);

    void carregarMesa(int mesaId, const QString &mesaNome, int operadorId, const QString &operadorNome);
    void retraduzir();

signals:
    void voltarPedido();
    void irPagar(int conta_id, const QList<ItemComanda> &itens, double total, const QList<int> &consulta_ids);
    void irGestao();
    void irCaixa();

private:
    DatabaseManager *db;
    QLabel *lblMesa = nullptr;
    QPushButton *btnVoltar = nullptr;
    QString mesaNome;
};
