#pragma once

#include <QString>
#include <QVariantMap>

class BdTeste;

// Sale-document fixtures written straight into the tables, for tests that
// read documents without going through the sale writer.
namespace DocsTeste {
// A `docs` row: `colunas` overrides the defaults (terminal 1, FS A with the
// next free number, not voided, today's date); returns the new id.
int inserirDoc(BdTeste &bd, const QVariantMap &colunas);
void inserirPagamento(BdTeste &bd, int docId, int metodoCod, const QString &metodoLabel, double valor);
void inserirLinha(BdTeste &bd, int docId, int linhaF, const QString &codigo, const QString &designacao,
                  double quantidade, double valor);
}
