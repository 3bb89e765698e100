#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

// The rows the sale writer leaves for the benchmark's typical order
// (document, lines, payment, stock movements, the paid account and its
// table's record of sent orders gone), as the statements that write them and
// the values they bind. Both floors write exactly these, one through Qt's SQL
// layer, one on SQLite's C API.
namespace FilasPiso {
enum Instrucao { Documento, Linha, Pagamento, StockArtigo, StockArmazem, Movimento, Enviadas, Conta, INSTRUCOES };

struct Venda
{
    QString serie;
    QString data;     // yyyy-MM-dd
    QString hora;     // HH:mm:ss
    int numero = 0;
    int contaId = 0;
};

QString sql(Instrucao instrucao, const QSqlDatabase &db);
// The document's values.
QVariantList documento(const Venda &v);
// Every later row, in the writer's order, once the document has its id.
QList<QPair<Instrucao, QVariantList>> depoisDoDocumento(const Venda &v, qint64 docId);
}
