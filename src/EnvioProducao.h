#pragma once

#include "RegistosSala.h"

#include <QMap>
#include <QStringList>

class DatabaseManager;
class QWidget;

// What a table's order adds to, and withdraws from, what its sections already
// received. Section maps are keyed by name, so they iterate in ordinal order.
struct DiferencaProducao {
    QMap<QString, ComandaSeccaoGrupo> novos;
    QMap<QString, ComandaSeccaoGrupo> anulados;
    QList<AnulacaoItem> anulacoes;
    QMap<int, double> registo; // the sent record once this difference is out

    bool vazia() const { return novos.isEmpty() && anulados.isEmpty(); }
};

// Tickets printed on the sections' printers, and the rest left for the screen.
struct ResultadoImpressao {
    QList<ComandaSeccaoGrupo> ecraNovos;
    QList<ComandaSeccaoGrupo> ecraAnulados;
    QStringList falhas; // "<section>: <reason>"
};

namespace EnvioProducao {

// `nomesAnulacao` overrides, per item id, the catalogue name of a cancellation.
DiferencaProducao calcularDiferenca(const QList<ItemComanda> &itens, const QMap<int, double> &enviado,
                                    const QMap<int, ArtigoSeccaoInfo> &rotas,
                                    const QMap<int, QString> &nomesAnulacao = {});

// Prints every "fisica" group, new ones first; a printer that failed once in a
// sending is not tried again, so one dead printer costs one time-out.
ResultadoImpressao imprimir(const QList<ComandaSeccaoGrupo> &novos, const QList<ComandaSeccaoGrupo> &anulados,
                            const QString &mesaNome, const QString &operadorNome);

// Sends a table's difference: records it, prints, shows the screen sections
// in one dialog and warns once about the printers that failed. Nothing for
// the counter (table id below 1). False, after a box, when the sent record
// could not be read or the sending could not be recorded: nothing went out.
bool enviarComandaSeccao(DatabaseManager *db, int mesaId, const QString &mesaNome, int operadorId,
                         const QString &operadorNome, const QList<ItemComanda> &itens,
                         const QMap<int, ArtigoSeccaoInfo> &rotas, QWidget *pai);
}
