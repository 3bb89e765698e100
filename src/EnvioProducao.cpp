/*
 * Works out what a table's order still owes each production section by comparing its lines with
 * the quantities already sent. calcularDiferenca produces the new groups, the cancelled groups,
 * the cancellation rows and the next sent record. enviarComandaSeccao reads the stored record,
 * computes the difference, records it, and only then prints, so a failed read or write stops all
 * output. ImpressaoSeccoes prints the "fisica" groups and remembers failed destinations for one
 * sending; the remaining groups go to the screen in one dialog.
 */
#include "EnvioProducao.h"

#include "ComandaProducaoDialog.h"
#include "DatabaseManager.h"
#include "Dialogos.h"
#include "I18n.h"
#include "PrinterManager.h"

#include <QDebug>
#include <QSet>

namespace {

void juntarAoGrupo(QMap<QString, ComandaSeccaoGrupo> &grupos, const ArtigoSeccaoInfo &rota, const ItemProducao &linha)
{
    // operator[] creates a section's group on first use; later lines of that section append to it,
    // and each one overwrites info with its own route.
    ComandaSeccaoGrupo &grupo = grupos[rota.seccao];
    grupo.seccao = rota.seccao;
    grupo.info = rota;
    grupo.itens.append(linha);
}

QMap<int, double> somarPorArtigo(const QList<ItemComanda> &itens)
{
    // Two lines of 2 and 1 for the same item sum to 3.
    QMap<int, double> atual;
    for (const ItemComanda &item : itens)
        atual[item.artigoId] += item.quantidade;
    return atual;
}

// Several lines of one item consume what was already sent in list order; only
// the excess goes out, with the comments of the line that carries it.
void juntarNovos(DiferencaProducao &d, const QList<ItemComanda> &itens, const QMap<int, double> &enviado,
                 const QMap<int, ArtigoSeccaoInfo> &rotas)
{
    // With 3 already sent and lines of 2 and 2, the first line uses up 2 and leaves 1, sending
    // nothing. The second uses 1 and sends 1, carrying its own comments.
    QMap<int, double> restante = enviado;
    for (const ItemComanda &item : itens) {
        const auto rota = rotas.constFind(item.artigoId);
        // Items without a route do not go to production.
        if (rota == rotas.constEnd())
            continue;
        const double ja = restante.value(item.artigoId, 0.0);
        const double usado = qMin(item.quantidade, ja);
        restante[item.artigoId] = ja - usado;
        const double novo = item.quantidade - usado;
        if (novo > 0)
            juntarAoGrupo(d.novos, *rota, {item.designacao, novo, item.comentarios.join(QStringLiteral(", "))});
    }
}

void juntarAnulacoesERegisto(DiferencaProducao &d, const QMap<int, double> &atual, const QMap<int, double> &enviado,
                             const QMap<int, ArtigoSeccaoInfo> &rotas, const QMap<int, QString> &nomesAnulacao)
{
    // Taking the union of both key sets means an item removed from the order altogether still
    // counts as cancelled.
    QSet<int> ids(atual.keyBegin(), atual.keyEnd());
    ids.unite(QSet<int>(enviado.keyBegin(), enviado.keyEnd()));
    for (int id : std::as_const(ids)) {
        const auto rota = rotas.constFind(id);
        if (rota == rotas.constEnd())
            continue;
        const double agora = atual.value(id, 0.0);
        const double antes = enviado.value(id, 0.0);
        // With 3 sent and 1 now, 2 are cancelled: one ticket line under its section and one row in
        // anulacoes.
        if (antes > agora) {
            const double diferenca = antes - agora;
            const QString nome = nomesAnulacao.value(id, rota->designacao);
            juntarAoGrupo(d.anulados, *rota, {nome, diferenca, QString()});
            d.anulacoes.append({id, rota->codigo, nome, rota->seccao, diferenca});
        }
        // Only items still present go into the record, so an item cancelled to zero drops out of
        // it.
        if (agora > 0)
            d.registo[id] = agora;
    }
}

class ImpressaoSeccoes
{
public:
    ImpressaoSeccoes(const QString &mesaNome, const QString &operadorNome)
        : m_mesaNome(mesaNome), m_operadorNome(operadorNome)
    {
    }

    // False when the group is not for a printer.
    bool imprimir(const ComandaSeccaoGrupo &grupo, bool anulado, QStringList &falhas)
    {
        // Returning false sends a group that is not "fisica" to the screen.
        if (grupo.info.tipo != QLatin1String("fisica"))
            return false;
        const QString destino = grupo.info.destino.trimmed();
        // Failures are keyed by the trimmed destination; once a destination has failed, its stored
        // reason is reported and the printer is not tried again.
        QString erro = m_falhados.value(destino);
        if (erro.isEmpty()) {
            const QString texto =
                ComandaProducaoDialog::gerarTextoParaImpressora(grupo, anulado, m_mesaNome, m_operadorNome);
            if (PrinterManager::imprimirTexto(grupo.info.destino, texto, erro))
                return true;
            m_falhados.insert(destino, erro);
        }
        // A failed group still returns true, so it is reported and not shown on screen as well.
        falhas.append(QStringLiteral("%1: %2").arg(grupo.seccao, erro));
        return true;
    }

private:
    QString m_mesaNome;
    QString m_operadorNome;
    QMap<QString, QString> m_falhados; // destination -> reason, for this sending only
};

void mostrarNoEcra(const ResultadoImpressao &r, const QString &mesaNome, const QString &operadorNome, QWidget *pai)
{
    if (r.ecraNovos.isEmpty() && r.ecraAnulados.isEmpty())
        return;
    auto *dialogo = new ComandaProducaoDialog(r.ecraNovos, r.ecraAnulados, mesaNome, operadorNome, pai);
    Dialogos::executar(*dialogo);
    // The dialog has run modally by now; deleteLater frees it after control returns to the event
    // loop.
    dialogo->deleteLater();
}

} // namespace

DiferencaProducao EnvioProducao::calcularDiferenca(const QList<ItemComanda> &itens, const QMap<int, double> &enviado,
                                                   const QMap<int, ArtigoSeccaoInfo> &rotas,
                                                   const QMap<int, QString> &nomesAnulacao)
{
    DiferencaProducao d;
    juntarNovos(d, itens, enviado, rotas);
    juntarAnulacoesERegisto(d, somarPorArtigo(itens), enviado, rotas, nomesAnulacao);
    return d;
}

ResultadoImpressao EnvioProducao::imprimir(const QList<ComandaSeccaoGrupo> &novos,
                                           const QList<ComandaSeccaoGrupo> &anulados, const QString &mesaNome,
                                           const QString &operadorNome)
{
    ResultadoImpressao r;
    ImpressaoSeccoes impressora(mesaNome, operadorNome);
    // A single ImpressaoSeccoes serves both loops, so a printer that failed on new tickets is
    // skipped for cancellations too.
    for (const ComandaSeccaoGrupo &g : novos) {
        if (!impressora.imprimir(g, false, r.falhas))
            r.ecraNovos.append(g);
    }
    for (const ComandaSeccaoGrupo &g : anulados) {
        if (!impressora.imprimir(g, true, r.falhas))
            r.ecraAnulados.append(g);
    }
    return r;
}

bool EnvioProducao::enviarComandaSeccao(DatabaseManager *db, int mesaId, const QString &mesaNome, int operadorId,
                                        const QString &operadorNome, const QList<ItemComanda> &itens,
                                        const QMap<int, ArtigoSeccaoInfo> &rotas, QWidget *pai)
{
    // A table id below 1 is the counter, which has no production, so this reports success.
    if (mesaId < 1)
        return true;
    // A record that could not be read is not "nothing sent": everything would go out again.
    QString erro;
    QMap<int, double> enviado;
    if (!db->comandaEnviadaObter(mesaId, enviado, erro)) {
        Dialogos::avisar(pai, t(QStringLiteral("comanda.producao_titulo")), erro);
        return false;
    }
    // No override names are passed, so cancellations use the catalogue names.
    const DiferencaProducao d = calcularDiferenca(itens, enviado, rotas);
    if (d.vazia())
        return true;

    // Unrecorded tickets would go out again at the next sending: print only
    // what the record now holds.
    if (!db->registarEnvioProducao(mesaId, mesaNome, d.registo, d.anulacoes, operadorId, erro)) {
        qWarning().noquote() << "Falha ao registar envio à produção:" << erro;
        Dialogos::avisar(pai, t(QStringLiteral("comanda.producao_titulo")), erro);
        return false;
    }

    const ResultadoImpressao r = imprimir(d.novos.values(), d.anulados.values(), mesaNome, operadorNome);
    mostrarNoEcra(r, mesaNome, operadorNome, pai);
    // Print failures only warn: the sending is already recorded, so the function still returns
    // true.
    if (!r.falhas.isEmpty()) {
        Dialogos::avisar(pai, t(QStringLiteral("comanda.producao_titulo")),
                         t(QStringLiteral("comanda.impressao_falhou"),
                           {{QStringLiteral("detalhe"), r.falhas.join(QLatin1Char('\n'))}}));
    }
    return true;
}
