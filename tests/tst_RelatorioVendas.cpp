/*
 * Tests the period and per-day sales reports that bd.db() returns, in their typed and QML map
 * forms, against sales made through the test helpers and against documents inserted directly. The
 * heavier checks rebuild each report in relatorioAntigo with one GROUP BY statement per figure.
 * They then turn both sides into ordered text lines with canonico, so the two agree to the cent,
 * entry by entry. A replacement global operator new and operator delete keep a live byte count and
 * a peak byte count, and picoDoDiario reads these to bound the per-day report's memory.
 * SondaSqlite watches the connection for the tests on statement counts, step counts and failing
 * statements. Each test builds its own BdTeste, so no database state passes from one test to the
 * next.
 */
#include "BdTeste.h"
#include "CodigosColidentes.h"
#include "DocsTeste.h"
#include "DispositivosFalsos.h"
#include "I18n.h"
#include "Relogio.h"
#include "SondaSqlite.h"
#include "VendasTeste.h"

#include <QHashFunctions>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <malloc.h>
#include <new>

using namespace VendasTeste;

// ---- Memory: every block made by operator new (the reports' groups, tables
// and maps; Qt's own lists and strings use malloc) is counted while it lives,
// and the most held at once is kept.

namespace {
// Bytes of blocks from operator new that are not yet deleted. They are counted with
// malloc_usable_size, so new and delete add and remove the same amount for each block.
std::atomic<size_t> bytesVivos{0};
// Highest value bytesVivos has reached. picoDoDiario sets it back to the current live count just
// before the run it measures.
std::atomic<size_t> picoDeBytes{0};
} // namespace

// Replaces the global allocating operator new for the whole test program. A zero size still gets a
// one-byte block, so each call returns a distinct non-null pointer, and a failed malloc throws
// bad_alloc.
void *operator new(size_t tamanho)
{
    void *bloco = std::malloc(tamanho ? tamanho : 1);
    if (!bloco)
        throw std::bad_alloc();
    // The usable size can be larger than tamanho. Counting that same size here and in delete keeps
    // the two sides equal for each block.
    const size_t vivos = bytesVivos += malloc_usable_size(bloco);
    size_t pico = picoDeBytes.load();
    // The peak is raised only while the new live count is larger. On failure compare_exchange_weak
    // reloads pico, so a higher peak stored by another thread ends the loop and a lower one is
    // retried.
    while (vivos > pico && !picoDeBytes.compare_exchange_weak(pico, vivos)) {
    }
    return bloco;
}

// A null pointer is ignored. Otherwise the block's usable size is subtracted before the block goes
// back to free.
void operator delete(void *bloco) noexcept
{
    if (!bloco)
        return;
    bytesVivos -= malloc_usable_size(bloco);
    std::free(bloco);
}

// The size argument is ignored and the unsized path is used, so the subtracted amount always comes
// from the block itself.
void operator delete(void *bloco, size_t) noexcept
{
    operator delete(bloco);
}

namespace {
// Top-level keys of a period report, in the order QVariantMap::keys() returns them, which is
// sorted. Tests can therefore compare this list with r.keys() directly.
const QStringList CHAVES_RELATORIO{"nDocs", "porMetodo", "resumoIva", "totIva",
                                   "totLiquido", "totValor", "vendasArtigos", "vendasOperador"};

// Only the "yyyy-MM-dd HH:mm:ss" form parses; any other text gives an invalid QDateTime.
QDateTime em(const QString &quando)
{
    return QDateTime::fromString(quando, "yyyy-MM-dd HH:mm:ss");
}

// A one-line sale paid by card at the given moment.
VendaResult venderEm(BdTeste &bd, const QString &quando, double preco = 2.00, int operador = 7)
{
    // The card payment equals the line price, so the document is fully paid by one payment part.
    return vender(bd, em(quando), {linha("Cafe", 1, preco)}, {parte("mb", preco)}, operador);
}

// The entries of a report list, the given keys of each joined by "|";
// numbers with two decimals.
QString texto(const QVariant &lista, const QStringList &chaves)
{
    // Entries are joined with "; " and fields with "|". Two method entries read like "CASH|2|5.00;
    // MB|1|1.76", and a key missing from an entry gives an empty field.
    QStringList linhas;
    for (const QVariant &v : lista.toList()) {
        const QVariantMap m = v.toMap();
        QStringList campos;
        for (const QString &chave : chaves) {
            const QVariant campo = m.value(chave);
            // Only Double values get two decimals. Counts and texts keep QVariant's own string
            // form.
            campos << (campo.typeId() == QMetaType::Double ? QString::number(campo.toDouble(), 'f', 2)
                                                            : campo.toString());
        }
        linhas << campos.join('|');
    }
    return linhas.join("; ");
}

QString totais(const QVariantMap &r)
{
    // Gives the document count, then the net, VAT and gross totals with two decimals, separated by
    // spaces, for example "3 8.49 1.27 9.76".
    return QStringLiteral("%1 %2 %3 %4")
        .arg(r.value("nDocs").toInt())
        .arg(r.value("totLiquido").toDouble(), 0, 'f', 2)
        .arg(r.value("totIva").toDouble(), 0, 'f', 2)
        .arg(r.value("totValor").toDouble(), 0, 'f', 2);
}

// ---- The statements the reports replaced, kept here as the reference ----

QSqlQuery correrAntiga(BdTeste &bd, const QString &sql, const QVariantList &valores)
{
    // Runs on the test database's own connection. A failed prepare or exec ends the run with
    // qFatal and names the statement, so a comparison never goes on with half-read reference
    // figures.
    QSqlQuery q(bd.sql());
    if (!q.prepare(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    // Values are bound by position, in the order the question marks appear. relatorioAntigo passes
    // its values twice for the statement whose filter appears in both arms of a UNION.
    for (const QVariant &v : valores)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q;
}

// One GROUP BY statement per figure on the joined date and time, as the
// reports were read before: the maps under their day ("" for the period).
QMap<QString, QVariantMap> relatorioAntigo(BdTeste &bd, const QString &de, const QString &ate, bool porDia)
{
    // When porDia is false, the day column is the literal '' and nothing is grouped by day, so
    // every row lands under the empty key that callers read as the period.
    const QString dia = porDia ? "d.d_doc" : "''";
    const QString porDiaE = porDia ? "d.d_doc, " : "";
    // A document counts only when it is on terminal 1 and not voided. Its d_doc must be in range,
    // and its date and time joined as text must fall between the first second of de and the last
    // second of ate.
    const QString filtro = " WHERE d.posto = ? AND d.anulado = 0 AND d.d_doc BETWEEN ? AND ? AND "
                           "(d.d_doc || ' ' || d.h_doc) BETWEEN ? AND ?";
    // Five values, one for each placeholder of filtro, in order.
    const QVariantList valores{1, de, ate, de + " 00:00:00", ate + " 23:59:59"};
    QMap<QString, QVariantMap> dias;
    QMap<QString, QVariantList> metodos, artigos, operadores;
    // Keyed by day, then by VAT rate, holding the (base, VAT) sums. QMap keeps the rates
    // ascending, which becomes the order of resumoIva.
    QMap<QString, QMap<double, QPair<double, double>>> taxas;

    // Without GROUP BY this aggregate still returns one row when nothing matches, and COALESCE
    // turns the empty sums into zero.
    QSqlQuery q = correrAntiga(bd, "SELECT " + dia + ", COUNT(*), COALESCE(SUM(d.tot_liquido), 0), "
                                   "COALESCE(SUM(d.tot_iva), 0), COALESCE(SUM(d.tot_valor), 0) FROM docs d"
                                   + filtro + (porDia ? " GROUP BY d.d_doc" : ""), valores);
    while (q.next())
        dias[q.value(0).toString()] = {{"nDocs", q.value(1).toInt()}, {"totLiquido", q.value(2).toDouble()},
                                       {"totIva", q.value(3).toDouble()}, {"totValor", q.value(4).toDouble()}};
    // Payment rows give method and value. A document with no payment row falls back to its
    // num_form_pag: codes 1 to 4 become MB, CASH, MBWAY and OUTROS, and anything else, null
    // included, becomes a dash, valued at tot_valor. Ties on the sum are ordered by label.
    q = correrAntiga(bd, "SELECT dia, metodo, COUNT(*), SUM(valor) FROM (SELECT " + dia
                             + " AS dia, pg.metodo_label AS metodo, pg.valor AS valor FROM doc_pagamentos pg "
                               "JOIN docs d ON d.id = pg.doc_id" + filtro + " UNION ALL SELECT " + dia
                             + ", CASE d.num_form_pag WHEN 1 THEN 'MB' WHEN 2 THEN 'CASH' WHEN 3 THEN 'MBWAY' "
                               "WHEN 4 THEN 'OUTROS' ELSE '—' END, d.tot_valor FROM docs d" + filtro
                             + " AND NOT EXISTS (SELECT 1 FROM doc_pagamentos x WHERE x.doc_id = d.id)) m GROUP BY "
                             + (porDia ? "dia, metodo" : "metodo") + " ORDER BY " + (porDia ? "dia, " : "")
                             + "SUM(valor) DESC, metodo",
                     valores + valores);
    while (q.next())
        metodos[q.value(0).toString()].append(
            QVariantMap{{"metodo", q.value(1).toString()}, {"n", q.value(2).toInt()}, {"total", q.value(3).toDouble()}});
    // Each of the four VAT slots is read on its own and its sums are added per rate. A document
    // with 23 in slot 1 and in slot 4 adds both slots into the one 23 entry.
    for (int k = 1; k <= 4; ++k) {
        q = correrAntiga(bd, QString("SELECT %1, d.suj_taxa%2, COALESCE(SUM(d.suj_valor%2), 0), "
                                     "COALESCE(SUM(d.suj_iva%2), 0) FROM docs d").arg(dia).arg(k)
                                 + filtro + QString(" AND d.suj_taxa%1 IS NOT NULL GROUP BY %2d.suj_taxa%1")
                                                .arg(k).arg(porDiaE),
                         valores);
        while (q.next()) {
            // operator[] creates a zeroed pair the first time a day and rate appear, so the
            // additions below start from zero.
            QPair<double, double> &soma = taxas[q.value(0).toString()][q.value(1).toDouble()];
            soma.first += q.value(2).toDouble();
            soma.second += q.value(3).toDouble();
        }
    }
    // Lines with an empty code and lines with a null code share the '' group through COALESCE. MAX
    // picks one designation when a code has two.
    q = correrAntiga(bd, "SELECT " + dia + ", COALESCE(l.codigo, ''), MAX(l.designacao), SUM(l.quantidade), "
                         "SUM(l.valor) FROM doc_linhas l JOIN docs d ON d.id = l.doc_id" + filtro + " GROUP BY "
                         + porDiaE + "COALESCE(l.codigo, '') ORDER BY " + porDiaE
                         + "SUM(l.valor) DESC, COALESCE(l.codigo, '')",
                     valores);
    while (q.next())
        artigos[q.value(0).toString()].append(QVariantMap{{"codigo", q.value(1).toString()},
                                                          {"designacao", q.value(2).toString()},
                                                          {"qtd", q.value(3).toDouble()},
                                                          {"total", q.value(4).toDouble()}});
    // Operators are grouped by id, not by name. The LEFT JOIN keeps documents whose operator has
    // no user row; their name is null and shows as a dash.
    q = correrAntiga(bd, "SELECT " + dia + ", MAX(u.nome), COUNT(*), SUM(d.tot_valor) FROM docs d "
                         "LEFT JOIN utilizadores u ON u.id = d.num_operador" + filtro + " GROUP BY " + porDiaE
                         + "d.num_operador ORDER BY " + porDiaE + "SUM(d.tot_valor) DESC, d.num_operador",
                     valores);
    while (q.next())
        operadores[q.value(0).toString()].append(
            QVariantMap{{"operador", q.value(1).isNull() ? QString("—") : q.value(1).toString()},
                        {"n", q.value(2).toInt()}, {"total", q.value(3).toDouble()}});

    // Makes sure the empty key holds an entry for the period even when the totals statement gave
    // no row, so value(QString()) finds a map with every key.
    if (!porDia && dias.isEmpty())
        dias.insert(QString(), {});
    // Lists are attached only to days the totals statement returned. A day missing from a list map
    // gets an empty list from value().
    for (auto it = dias.begin(); it != dias.end(); ++it) {
        QVariantList iva;
        const auto porTaxa = taxas.value(it.key());
        for (auto t = porTaxa.cbegin(); t != porTaxa.cend(); ++t)
            iva.append(QVariantMap{{"taxa", t.key()}, {"base", t.value().first}, {"valor", t.value().second}});
        it->insert("porMetodo", metodos.value(it.key()));
        it->insert("resumoIva", iva);
        it->insert("vendasArtigos", artigos.value(it.key()));
        it->insert("vendasOperador", operadores.value(it.key()));
    }
    return dias;
}

// Doubles get three decimals and everything else keeps its string form. The third decimal keeps a
// difference at the cent visible after rounding.
QString numeroOuTexto(const QVariant &v)
{
    return v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'f', 3) : v.toString();
}

// A report as lines of text, every number to the thousandth: two reports
// that agree here agree to the cent, entry by entry and in order. Entries
// whose totals are equal to the cent may come in any order.
QStringList canonico(const QVariantMap &r)
{
    QStringList linhas;
    // QVariantMap iterates its keys in sorted order, both at the top level and inside each entry.
    // Two maps with the same content therefore give the same lines.
    for (auto it = r.cbegin(); it != r.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QVariantList) {
            // A value that is not a list becomes a single "key=value" line.
            linhas << it.key() + "=" + numeroOuTexto(it.value());
            continue;
        }
        QList<QPair<qint64, QString>> entradas;
        for (const QVariant &v : it.value().toList()) {
            QStringList campos;
            const QVariantMap m = v.toMap();
            for (auto c = m.cbegin(); c != m.cend(); ++c)
                campos << c.key() + ":" + numeroOuTexto(c.value());
            // Each entry carries its total in whole cents as its sort key. 0.30000000000000004
            // gives qRound64(30.000000000000004) = 30, the same as 0.3, and an entry without a
            // total gets 0.
            entradas.append({qRound64(m.value("total").toDouble() * 100.0), it.key() + " " + campos.join('|')});
        }
        // resumoIva keeps the order it came in, which is by rate. Other lists are sorted by cents
        // descending and then by their text, so entries equal to the cent end in one fixed order
        // whichever order each side produced.
        if (it.key() != "resumoIva")
            std::stable_sort(entradas.begin(), entradas.end(),
                             [](const auto &a, const auto &b) { return a.first != b.first ? a.first > b.first
                                                                                           : a.second < b.second; });
        for (const auto &e : entradas)
            linhas << e.second;
    }
    return linhas;
}

// The per-day report, day by day, as one GROUP BY statement per figure gave it.
bool porDiaIgualAoAntigo(BdTeste &bd, const QString &de, const QString &ate)
{
    // The old per-day map is keyed by day, and a QMap iterates in key order. Its keys must
    // therefore equal the new report's days in the new report's order.
    const QMap<QString, QVariantMap> antigoPorDia = relatorioAntigo(bd, de, ate, true);
    QStringList dias;
    QStringList novos;
    QStringList antigos;
    for (const QVariant &v : bd.db()->relatorioVendasDiarioQml(de, ate)) {
        QVariantMap dia = v.toMap();
        // take removes "data", so the rest of the new day map has the same keys as an old day map
        // before both go through canonico.
        dias << dia.take("data").toString();
        novos << canonico(dia);
    }
    for (auto it = antigoPorDia.cbegin(); it != antigoPorDia.cend(); ++it)
        antigos << canonico(it.value());
    // QCOMPARE returns from the enclosing function on failure, which needs a void function. The
    // lambda supplies one, and the failure flag is read afterwards to return a bool.
    [&] {
        QCOMPARE(dias, antigoPorDia.keys());
        QCOMPARE(novos, antigos);
    }();
    return !QTest::currentTestFailed();
}

// Documents on both sides of the days where months and years turn, at the
// first and last second of the day, in every shape the reports group:
// several VAT slots (one rate in two of them), payment rows or none with
// every payment code, lines without a code or with two designations of one,
// operators gone or missing, voided and other-terminal documents, and times
// that only the joined comparison leaves out.
void historiaComViragens(BdTeste &bd)
{
    // Users 70 and 71 exist. Operator 99, used in the loop below, has no user row.
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (70, 'Ana', '7070'), (71, 'Rui', '7171')");
    const QStringList dias{"2024-02-28", "2024-02-29", "2024-03-01", "2025-12-30", "2025-12-31", "2026-01-01",
                           "2026-01-02", "2026-02-28", "2026-03-01", "2026-03-02"};
    // "" and "24:00:00" exercise the joined comparison. On the first day, "2026-01-01 " is a
    // prefix of "2026-01-01 00:00:00" and sorts before it. On the last day, "... 24:00:00" sorts
    // after "... 23:59:59". Both fall outside the period at its edges, although d_doc alone would
    // keep them.
    const QStringList horas{"00:00:00", "12:00:00", "23:59:59", "", "24:00:00"};
    // A null QVariant of type int is bound as NULL, so one operator in four is missing.
    const QVariantList operadores{70, 71, 99, QVariant(QMetaType::fromType<int>())};
    const QVariantList formas{1, 2, 3, 4, 5, QVariant(QMetaType::fromType<int>())};
    const QStringList rotulos{"MB", "CASH", "MBWAY", "OUTROS"};
    const QVariantList codigos{"A", "B", "C", "", QVariant(QMetaType::fromType<QString>())};
    int i = 0;
    for (const QString &dia : dias) {
        for (const QString &hora : horas) {
            // i runs from 1 to 50, one document per day and time. Its remainders drive every other
            // choice below.
            ++i;
            // Totals range from 1.00 to 10.99. For i = 1 the total is 1 + 37/100 = 1.37, and iva =
            // round(1.37 * 18.7) / 100 = round(25.619) / 100 = 0.26.
            const double total = 1.0 + (i * 37 % 1000) / 100.0;
            const double iva = std::round(total * 18.7) / 100.0;
            // Every seventh document is voided and every eleventh is on terminal 2. Operators
            // cycle through 70, 71, 99 and null, and payment codes through 1 to 5 and null.
            QVariantMap colunas{{"d_doc", dia}, {"h_doc", hora}, {"numero", i}, {"tot_valor", total},
                                {"tot_iva", iva}, {"tot_liquido", total - iva},
                                {"num_operador", operadores.at(i % operadores.size())},
                                {"num_form_pag", formas.at(i % formas.size())},
                                {"anulado", i % 7 == 0 ? 1 : 0}, {"posto", i % 11 == 0 ? 2 : 1},
                                {"suj_taxa1", 23}, {"suj_valor1", total - iva - 0.5}, {"suj_iva1", iva - 0.1}};
            // Slot 2 holds 13 on odd i and slot 3 holds 6 on multiples of 3. Slot 4 holds 23 on
            // multiples of 5, the same rate as slot 1, so those documents add two slots into one
            // rate.
            if (i % 2)
                colunas.insert({{"suj_taxa2", 13}, {"suj_valor2", 0.4}, {"suj_iva2", 0.05}});
            if (i % 3 == 0)
                colunas.insert({{"suj_taxa3", 6}, {"suj_valor3", 0.1}, {"suj_iva3", 0.05}});
            if (i % 5 == 0)
                colunas.insert({{"suj_taxa4", 23}, {"suj_valor4", 0.2}, {"suj_iva4", 0.04}});
            const int doc = DocsTeste::inserirDoc(bd, colunas);
            // i % 3 chooses the payments. A remainder of 1 gives one row whose code and label
            // cycle through the four labels. A remainder of 2 gives CASH 1.00 plus MB for the
            // rest. A remainder of 0 gives no row, so the document's num_form_pag is used instead.
            if (i % 3 == 1) {
                DocsTeste::inserirPagamento(bd, doc, 1 + i % 4, rotulos.at(i % 4), total);
            } else if (i % 3 == 2) {
                DocsTeste::inserirPagamento(bd, doc, 2, "CASH", 1.0);
                DocsTeste::inserirPagamento(bd, doc, 1, "MB", total - 1.0);
            }
            // Each document gets one to three lines. Codes cycle through A, B, C, empty and null.
            // A line whose i + l is a multiple of 4 gets " (novo)" appended, which gives some
            // codes two designations.
            for (int l = 0; l < 1 + i % 3; ++l) {
                const QVariant codigo = codigos.at((i + l) % codigos.size());
                // A null code turns into an empty string here, so lines with no code are named
                // "Artigo ".
                const QString designacao = QString("Artigo %1%2").arg(codigo.toString(), (i + l) % 4 ? "" : " (novo)");
                bd.exec("INSERT INTO doc_linhas (doc_id, linha_f, codigo, designacao, quantidade, valor)"
                        " VALUES (?, ?, ?, ?, ?, ?)",
                        {doc, l + 1, codigo, designacao, 0.25 + (i + l) % 4, 0.5 + ((i * 13 + l * 7) % 90) / 10.0});
            }
        }
    }
    // A document written long after its date (as a restored history leaves
    // it), and payments and lines whose document is gone.
    const int tardio = DocsTeste::inserirDoc(bd, {{"d_doc", "2026-01-01"}, {"h_doc", "08:00:00"}, {"numero", 9000},
                                                  {"tot_valor", 4.4}, {"num_operador", 70}, {"suj_taxa1", 6},
                                                  {"suj_valor1", 4.15}, {"suj_iva1", 0.25}});
    // The line uses code B and the payment uses label MBWAY, both of which the loop's documents
    // also use, so this document adds to existing groups.
    DocsTeste::inserirLinha(bd, tardio, 1, "B", "Artigo B", 2, 4.4);
    DocsTeste::inserirPagamento(bd, tardio, 3, "MBWAY", 4.4);
    bd.exec("DELETE FROM docs WHERE numero IN (12, 28)");
}

// Texts that look alike but are not the same bytes, and therefore separate
// groups: case, accents composed and decomposed, blanks around and inside,
// empty and missing, long ones told apart only by their last character, and
// a trailing zero byte. Each text comes back on documents of two days whose
// ids alternate, with enough other codes that the reports' tables of texts
// grow while they are read. `linhasPorTexto` lines of each text.
void historiaComTextosDificeis(BdTeste &bd)
{
    // 300 'x' characters. The two long codes and the two long designations differ only in their
    // final character.
    const QString longo(300, QLatin1Char('x'));
    // Fourteen codes. Empty and null are the only pair the reports join, so 13 code groups come
    // from this list.
    const QVariantList codigos{"A1", "a1", "A1 ", " A1", "A 1", QString::fromUtf8("\xc3\x89" "1"),
                               QString::fromUtf8("E\xcc\x81" "1"), "", QVariant(QMetaType::fromType<QString>()),
                               longo + "1", longo + "2", "ABCDEFGH", QString("ABCDEFGH") + QChar(0), "ABCDEFG"};
    const QVariantList designacoes{QString::fromUtf8("Caf\xc3\xa9"), "Cafe", QString::fromUtf8("CAF\xc3\x89"),
                                   QString::fromUtf8("Cafe\xcc\x81"), "", QVariant(QMetaType::fromType<QString>()),
                                   longo + "a", longo + "b", " Cafe"};
    // Six labels, each paid under code 2. Six method groups are expected from them.
    const QStringList rotulos{"CASH", "cash", "CASH ", QString::fromUtf8("Numer\xc3\xa1rio"),
                              QString::fromUtf8("Numera\xcc\x81rio"), ""};
    const QStringList dias{"2026-03-05", "2026-03-06"};
    int numero = 0;
    // Six rounds over the 14 codes give 84 documents, numero 1 to 84. Even numbers fall on the
    // first day and odd numbers on the second.
    for (int volta = 0; volta < 6; ++volta) {
        for (int c = 0; c < codigos.size(); ++c) {
            ++numero;
            // Totals step by 0.25 from 0.25 to 10.00.
            const double total = 0.25 * (1 + (numero * 7) % 40);
            const int doc = DocsTeste::inserirDoc(bd, {{"numero", numero}, {"d_doc", dias.at(numero % 2)},
                                                       {"h_doc", "12:00:00"}, {"tot_valor", total},
                                                       {"num_form_pag", 2}, {"suj_taxa1", 23},
                                                       {"suj_valor1", total}, {"suj_iva1", 0.0}});
            // Adding volta shifts the label each round, so labels do not follow codes.
            DocsTeste::inserirPagamento(bd, doc, 2, rotulos.at((numero + volta) % rotulos.size()), total);
            for (int l = 0; l < 3; ++l) {
                const QVariant codigo = l == 2 ? QVariant(QString("C%1").arg(numero % 50)) : codigos.at((c + l) % codigos.size());
                bd.exec("INSERT INTO doc_linhas (doc_id, linha_f, codigo, designacao, quantidade, valor)"
                        " VALUES (?, ?, ?, ?, ?, ?)",
                        {doc, l + 1, codigo, designacoes.at((numero + l) % designacoes.size()), 0.5 * (1 + l),
                         0.25 * (1 + (numero + l * 3) % 20)});
            }
        }
    }
}

// Documents of two days whose ids alternate, each with lines of two of
// `codigos` and a payment labelled with the first.
void historiaComCodigos(BdTeste &bd, const QStringList &codigos)
{
    // The 300 documents and their rows are written as a single transaction, opened and closed
    // through bd.exec.
    bd.exec("BEGIN");
    for (int i = 0; i < codigos.size(); ++i) {
        // Totals run from 0.5 to 6.5 in steps of 0.5.
        const double total = 0.5 * (1 + i % 13);
        const int doc = DocsTeste::inserirDoc(bd, {{"numero", i + 1}, {"d_doc", i % 2 ? "2026-03-06" : "2026-03-05"},
                                                   {"h_doc", "12:00:00"}, {"tot_valor", total},
                                                   {"suj_taxa1", 23}, {"suj_valor1", total}, {"suj_iva1", 0.0}});
        // The payment label is the document's own code, so payment methods group the same texts as
        // the item codes.
        DocsTeste::inserirPagamento(bd, doc, 2, codigos.at(i), total);
        DocsTeste::inserirLinha(bd, doc, 1, codigos.at(i), "Artigo " + codigos.at(i), 1, 0.25 * (1 + i % 7));
        // When the list size is even, as with 300, (i * 7) % size keeps the parity of i. The
        // second line's code is then one its day already has, so each day holds 150 codes and both
        // days together hold 300.
        DocsTeste::inserirLinha(bd, doc, 2, codigos.at((i * 7) % codigos.size()), "Outro", 2, 0.25 * (1 + i % 5));
    }
    bd.exec("COMMIT");
}

// `dias` days from 2015-01-01, each with one document whose payment label,
// operator and item code are its own: "M<n>", 1000 + n and "C<n>".
void historiaComChavesDeUmDia(BdTeste &bd, int dias)
{
    // The recursive CTE yields n from 1 to dias. The date expression adds n - 1 days, so n = 1
    // falls on 2015-01-01, n = 2 on 2015-01-02, and so on, one document per day.
    bd.exec("WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < ?)"
            " INSERT INTO docs (tipo_doc, posto, numero, d_doc, h_doc, doc_serie, doc_type, anulado, tot_valor,"
            " num_operador) SELECT 1, 1, n, date('2015-01-01', '+' || (n - 1) || ' days'), '12:00:00', 'A', 'FS',"
            " 0, 1.5, 1000 + n FROM k",
            {dias});
    // Each document gets one payment and one line, labelled and coded from its own number, so no
    // two days share a key.
    bd.exec("INSERT INTO doc_pagamentos (doc_id, metodo_cod, metodo_label, valor)"
            " SELECT id, 2, 'M' || numero, tot_valor FROM docs");
    bd.exec("INSERT INTO doc_linhas (doc_id, linha_f, codigo, designacao, quantidade, valor)"
            " SELECT id, 1, 'C' || numero, 'Artigo', 1, tot_valor FROM docs");
}

// The most memory the per-day report of the first `dias` days holds at once,
// beyond what was held before it; its statements already prepared.
size_t picoDoDiario(BdTeste &bd, int dias)
{
    const QString de = QStringLiteral("2015-01-01");
    // The last day measured: for dias = 500 it is 2015-01-01 plus 499 days.
    const QString ate = QDate(2015, 1, 1).addDays(dias - 1).toString(Qt::ISODate);
    // A first run outside the measurement lets statements be prepared and any lasting state be
    // built, so only the second run is counted.
    bd.db()->relatorioVendasDiario(de, ate);
    const size_t antes = bytesVivos;
    // The peak is reset to the live count, so the difference below is the most this one call added
    // at any moment.
    picoDeBytes = antes;
    const QList<RelatorioVendas> relatorios = bd.db()->relatorioVendasDiario(de, ate);
    const size_t pico = picoDeBytes - antes;
    // The checks sit in a lambda for QCOMPARE's early return, and they run after pico is computed,
    // so their own allocations are not counted.
    [&] {
        QCOMPARE(relatorios.size(), dias);
        for (const RelatorioVendas &dia : relatorios) {
            QCOMPARE(dia.porMetodo.size(), 1);
            QCOMPARE(dia.vendasOperador.size(), 1);
            QCOMPARE(dia.vendasArtigos.size(), 1);
        }
    }();
    return pico;
}
} // namespace

// Each private slot is a test function that QTest runs. A slot ending in _data supplies rows for
// the slot of the same name, which then runs once per row.
class TesteRelatorioVendas : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void limitesDoDia_data();
    void limitesDoDia();
    void conteudoDoPeriodo();
    void periodoInvalidoNadaRelata_data();
    void periodoInvalidoNadaRelata();
    void instrucaoFalhadaDeixaDeFora_data();
    void instrucaoFalhadaDeixaDeFora();
    void diarioSaltaDiasSemVendas();
    void metodosSomamOTotal_data();
    void metodosSomamOTotal();
    void diarioCustaSempreAsMesmasInstrucoes();
    void igualAoQueAsInstrucoesAntigasDavam_data();
    void igualAoQueAsInstrucoesAntigasDavam();
    void textosParecidosSaoGruposDistintos_data();
    void textosParecidosSaoGruposDistintos();
    void semCodigoEVazioNaoNulo_data();
    void semCodigoEVazioNaoNulo();
    void codigosComHashesParecidos_data();
    void codigosComHashesParecidos();
    void umDiaNaoLeOsOutrosDias();
    void somasIguaisAoCentimoPelaOrdemDoCodigo();
    void cadaDiaSoComOsSeusGrupos();
    void imprimirTexto();
};

// QTest calls this after each test function and after each of its data rows.
void TesteRelatorioVendas::cleanup()
{
    Relogio::libertar();
}

void TesteRelatorioVendas::limitesDoDia_data()
{
    // The first and last second of 2026-03-05 count. The seconds just before and just after that
    // day do not.
    QTest::addColumn<QString>("momento");
    QTest::addColumn<int>("conta");
    QTest::newRow("00:00:00 do dia conta") << "2026-03-05 00:00:00" << 1;
    QTest::newRow("23:59:59 do dia conta") << "2026-03-05 23:59:59" << 1;
    QTest::newRow("00:00:00 do dia seguinte fica fora") << "2026-03-06 00:00:00" << 0;
    QTest::newRow("23:59:59 da véspera fica fora") << "2026-03-04 23:59:59" << 0;
}

void TesteRelatorioVendas::limitesDoDia()
{
    QFETCH(QString, momento);
    QFETCH(int, conta);

    BdTeste bd;
    abrirCaixa(bd);
    // One sale of 2.00 at that moment. With conta at 0 or 1, totals are conta * 2.00 and each list
    // has conta entries.
    venderEm(bd, momento);

    const QVariantMap r = bd.db()->relatorioVendasQml("2026-03-05", "2026-03-05");
    QCOMPARE(r.value("nDocs").toInt(), conta);
    QCOMPARE(r.value("totValor").toDouble(), conta * 2.00);
    QCOMPARE(r.value("vendasArtigos").toList().size(), conta);
    const QVariantList dias = bd.db()->relatorioVendasDiarioQml("2026-03-05", "2026-03-05");
    QCOMPARE(dias.size(), conta);
}

void TesteRelatorioVendas::conteudoDoPeriodo()
{
    BdTeste bd;
    // Two users share one name. Operator entries are per operator, so "Ana" appears twice in
    // vendasOperador.
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (70, 'Ana', '7070'), (71, 'Ana', '7171')");
    abrirCaixa(bd);
    // 23 % only: the first VAT slot holds 23.
    vender(bd, em("2026-03-05 09:00:00"), {linha("Cafe", 2, 1.50)}, {parte("cash", 3.00, 5.00)}, 70);
    // 13 % and 23 %: the first slot holds 13, the second 23; the rates merge.
    vender(bd, em("2026-03-05 12:00:00"), {linha("Cafe", 1, 1.50), linha("Bolo", 1, 2.26, 13)},
           {parte("cash", 2.00), parte("mb", 1.76)}, 71);
    // An operator that no longer exists.
    vender(bd, em("2026-03-06 18:30:00"), {linha("Agua", 3, 1.00, 6)}, {parte("mbway", 3.00)}, 99);
    // Voided, other terminal, outside the period: never counted.
    const VendaResult anulada = vender(bd, em("2026-03-06 19:00:00"), {linha("Cafe", 9, 1.50)}, {parte("cash", 13.50)});
    // Voided by a direct update after the sale is recorded. The next sale is moved to terminal 2
    // the same way.
    bd.exec("UPDATE docs SET anulado = 1 WHERE id = ?", {anulada.docId});
    const VendaResult outroPosto = vender(bd, em("2026-03-06 19:10:00"), {linha("Cafe", 9, 1.50)}, {parte("cash", 13.50)});
    bd.exec("UPDATE docs SET posto = 2 WHERE id = ?", {outroPosto.docId});
    // 2026-03-07 00:00:00 lies after the last second of the period.
    vender(bd, em("2026-03-07 00:00:00"), {linha("Cafe", 9, 1.50)}, {parte("cash", 13.50)});

    const QVariantMap r = bd.db()->relatorioVendasQml("2026-03-05", "2026-03-06");
    QCOMPARE(QStringList(r.keys()), CHAVES_RELATORIO);
    // Three counted sales: 3.00 + 3.76 + 3.00 = 9.76 gross.
    QCOMPARE(totais(r), QString("3 8.49 1.27 9.76"));
    // Methods are ordered by total descending. Cash is 3.00 + 2.00 = 5.00 over two payments.
    QCOMPARE(texto(r.value("porMetodo"), {"metodo", "n", "total"}), QString("CASH|2|5.00; MBWAY|1|3.00; MB|1|1.76"));
    // Rates are listed ascending. The 23 % entry covers 4.50 gross (the first sale plus the second
    // sale's Cafe line), and 4.50 / 1.23 gives the 3.66 base.
    QCOMPARE(texto(r.value("resumoIva"), {"taxa", "base", "valor"}),
             QString("0.00|0.00|0.00; 6.00|2.83|0.17; 13.00|2.00|0.26; 23.00|3.66|0.84"));
    QCOMPARE(texto(r.value("vendasArtigos"), {"codigo", "designacao", "qtd", "total"}),
             QString("CCafe|Cafe|3.00|4.50; CAgua|Agua|3.00|3.00; CBolo|Bolo|1.00|2.26"));
    // The 3.76 "Ana" is operator 71 and the 3.00 "Ana" is operator 70. Operator 99 has no user row
    // and shows as a dash.
    QCOMPARE(texto(r.value("vendasOperador"), {"operador", "n", "total"}),
             QString("Ana|1|3.76; Ana|1|3.00; —|1|3.00"));
}

void TesteRelatorioVendas::periodoInvalidoNadaRelata_data()
{
    QTest::addColumn<QString>("de");
    QTest::addColumn<QString>("ate");
    // Rows cover an inverted range, a month without its leading zero, 30 February, empty texts, a
    // text carrying quotes and an OR, and a date with a time. Each row must give the empty report.
    QTest::newRow("invertido") << "2026-03-06" << "2026-03-05";
    QTest::newRow("mês sem zero") << "2026-3-05" << "2026-03-05";
    QTest::newRow("dia que não existe") << "2026-02-30" << "2026-03-05";
    QTest::newRow("vazio") << "" << "";
    QTest::newRow("texto que tenta mudar a instrução") << "2026-03-05" << "2026-03-05' OR '1'='1";
    QTest::newRow("com hora") << "2026-03-05 00:00:00" << "2026-03-05";
}

void TesteRelatorioVendas::periodoInvalidoNadaRelata()
{
    QFETCH(QString, de);
    QFETCH(QString, ate);

    BdTeste bd;
    abrirCaixa(bd);
    venderEm(bd, "2026-03-05 12:00:00");

    const QVariantMap r = bd.db()->relatorioVendasQml(de, ate);
    // All keys remain, with zero totals and empty lists.
    QCOMPARE(QStringList(r.keys()), CHAVES_RELATORIO);
    QCOMPARE(totais(r), QString("0 0.00 0.00 0.00"));
    for (const char *lista : {"porMetodo", "resumoIva", "vendasArtigos", "vendasOperador"})
        QVERIFY2(r.value(lista).toList().isEmpty(), lista);
    QVERIFY(bd.db()->relatorioVendasDiarioQml(de, ate).isEmpty());
}

void TesteRelatorioVendas::instrucaoFalhadaDeixaDeFora_data()
{
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<QStringList>("chaves");
    // When tot_liquido cannot be read, the totals keys are left out and the four lists remain.
    // When metodo_label cannot be read, every key remains and porMetodo is empty.
    QTest::newRow("totais") << "docs" << "tot_liquido"
                            << QStringList{"porMetodo", "resumoIva", "vendasArtigos", "vendasOperador"};
    QTest::newRow("por método") << "doc_pagamentos" << "metodo_label" << CHAVES_RELATORIO;
}

void TesteRelatorioVendas::instrucaoFalhadaDeixaDeFora()
{
    QFETCH(QString, tabela);
    QFETCH(QString, coluna);
    QFETCH(QStringList, chaves);

    BdTeste bd;
    abrirCaixa(bd);
    venderEm(bd, "2026-03-05 12:00:00");
    SondaSqlite sonda(bd.sql());
    sonda.negarLeitura(tabela, coluna);

    const QVariantMap r = bd.db()->relatorioVendasQml("2026-03-05", "2026-03-05");
    QCOMPARE(QStringList(r.keys()), chaves);
    // Items are still reported whichever statement fails.
    QCOMPARE(r.value("vendasArtigos").toList().size(), 1);
    QCOMPARE(r.value("porMetodo").toList().size(), tabela == "doc_pagamentos" ? 0 : 1);
}

void TesteRelatorioVendas::metodosSomamOTotal_data()
{
    QTest::addColumn<bool>("porDia");
    QTest::newRow("período") << false;
    QTest::newRow("por dia") << true;
}

// A document recorded without payment rows counts under its own payment code,
// so the methods add up to the total; an unknown code shows as a dash.
void TesteRelatorioVendas::metodosSomamOTotal()
{
    QFETCH(bool, porDia);
    BdTeste bd;
    // Document 1 is paid 4.0 with a CASH row. Document 2 has code 2 and no rows, so it counts as
    // CASH. Document 3 falls back to MB, document 4 with code 5 becomes a dash, and document 5 is
    // voided.
    const int pago = DocsTeste::inserirDoc(bd, {{"d_doc", "2026-03-05"}, {"tot_valor", 4.0}, {"num_form_pag", 2}});
    DocsTeste::inserirPagamento(bd, pago, 2, "CASH", 4.0);
    DocsTeste::inserirDoc(bd, {{"d_doc", "2026-03-05"}, {"numero", 2}, {"tot_valor", 6.0}, {"num_form_pag", 2}});
    DocsTeste::inserirDoc(bd, {{"d_doc", "2026-03-05"}, {"numero", 3}, {"tot_valor", 2.5}, {"num_form_pag", 1}});
    DocsTeste::inserirDoc(bd, {{"d_doc", "2026-03-05"}, {"numero", 4}, {"tot_valor", 1.0}, {"num_form_pag", 5}});
    DocsTeste::inserirDoc(bd, {{"d_doc", "2026-03-05"}, {"numero", 5}, {"tot_valor", 9.0}, {"num_form_pag", 1},
                               {"anulado", 1}});

    // value(0) takes the only day. An empty list would give an empty map and fail the comparisons.
    const QVariantMap r = porDia ? bd.db()->relatorioVendasDiarioQml("2026-03-05", "2026-03-05").value(0).toMap()
                                 : bd.db()->relatorioVendasQml("2026-03-05", "2026-03-05");
    // CASH is 4.00 + 6.00 = 10.00 over two documents, one with a payment row and one without.
    QCOMPARE(texto(r.value("porMetodo"), {"metodo", "n", "total"}), QString("CASH|2|10.00; MB|1|2.50; —|1|1.00"));
    double soma = 0;
    for (const QVariant &m : r.value("porMetodo").toList())
        soma += m.toMap().value("total").toDouble();
    // 10.00 + 2.50 + 1.00 = 13.50, which equals totValor. QCOMPARE compares doubles fuzzily.
    QCOMPARE(soma, r.value("totValor").toDouble());
}

void TesteRelatorioVendas::diarioSaltaDiasSemVendas()
{
    BdTeste bd;
    bd.exec("INSERT INTO utilizadores (id, nome, pin_code) VALUES (70, 'Ana', '7070')");
    abrirCaixa(bd);
    // Two sales on the 5th and one on the 7th count. The 8th is voided, the 9th is on terminal 2
    // and the 11th is outside the range, so only two days come back.
    venderEm(bd, "2026-03-05 09:00:00", 2.00, 70);
    venderEm(bd, "2026-03-05 23:59:59", 3.00, 70);
    vender(bd, em("2026-03-07 10:00:00"), {linha("Agua", 1, 1.00, 6)}, {parte("cash", 1.00)}, 70);
    const VendaResult anulada = venderEm(bd, "2026-03-08 10:00:00");
    bd.exec("UPDATE docs SET anulado = 1 WHERE id = ?", {anulada.docId});
    const VendaResult outroPosto = venderEm(bd, "2026-03-09 10:00:00");
    bd.exec("UPDATE docs SET posto = 2 WHERE id = ?", {outroPosto.docId});
    venderEm(bd, "2026-03-11 10:00:00");

    const QVariantList dias = bd.db()->relatorioVendasDiarioQml("2026-03-04", "2026-03-10");
    QCOMPARE(dias.size(), 2);
    const QVariantMap dia5 = dias.at(0).toMap();
    const QVariantMap dia7 = dias.at(1).toMap();
    // "data" plus the report keys, sorted because QVariantMap returns its keys sorted.
    QStringList chavesDoDia = QStringList(CHAVES_RELATORIO) << "data";
    chavesDoDia.sort();
    QCOMPARE(QStringList(dia5.keys()), chavesDoDia);
    QCOMPARE(dia5.value("data").toString(), QString("2026-03-05"));
    // Gross 2.00 + 3.00 = 5.00 for the 5th.
    QCOMPARE(totais(dia5), QString("2 4.07 0.93 5.00"));
    QCOMPARE(texto(dia5.value("porMetodo"), {"metodo", "n", "total"}), QString("MB|2|5.00"));
    QCOMPARE(texto(dia5.value("vendasArtigos"), {"codigo", "qtd", "total"}), QString("CCafe|2.00|5.00"));
    QCOMPARE(texto(dia5.value("vendasOperador"), {"operador", "n", "total"}), QString("Ana|2|5.00"));
    QCOMPARE(dia7.value("data").toString(), QString("2026-03-07"));
    QCOMPARE(totais(dia7), QString("1 0.94 0.06 1.00"));
    QCOMPARE(texto(dia7.value("porMetodo"), {"metodo", "n", "total"}), QString("CASH|1|1.00"));
    QCOMPARE(texto(dia7.value("vendasArtigos"), {"codigo", "qtd", "total"}), QString("CAgua|1.00|1.00"));
    QCOMPARE(texto(dia7.value("resumoIva"), {"taxa", "base", "valor"}),
             QString("0.00|0.00|0.00; 6.00|0.94|0.06; 13.00|0.00|0.00"));

    // Each day's report equals the period report of that day alone.
    for (const QVariant &v : dias) {
        QVariantMap dia = v.toMap();
        // "data" is removed so the remaining map has the same keys as the period report it is
        // compared with.
        const QString data = dia.take("data").toString();
        QCOMPARE(dia, bd.db()->relatorioVendasQml(data, data));
    }
}

// The per-day report must not run its statements once per day.
void TesteRelatorioVendas::diarioCustaSempreAsMesmasInstrucoes()
{
    BdTeste bd;
    abrirCaixa(bd);
    venderEm(bd, "2026-03-05 12:00:00");
    SondaSqlite sonda(bd.sql());

    bd.db()->relatorioVendasDiarioQml("2026-03-04", "2026-03-06");
    // Counts the statements run for a three-day range.
    const int tresDias = sonda.instrucoes().size();
    sonda.limpar();
    // A range of two years must run the same number of statements, with none repeated per day, and
    // no more than 8.
    bd.db()->relatorioVendasDiarioQml("2025-03-05", "2027-03-05");
    QCOMPARE(sonda.instrucoes().size(), tresDias);
    QVERIFY(tresDias <= 8);
}

void TesteRelatorioVendas::igualAoQueAsInstrucoesAntigasDavam_data()
{
    QTest::addColumn<QString>("de");
    QTest::addColumn<QString>("ate");
    QTest::newRow("o dia de ano novo") << "2026-01-01" << "2026-01-01";
    QTest::newRow("o ano que vira") << "2025-12-31" << "2026-01-02";
    QTest::newRow("fevereiro de ano bissexto") << "2024-02-28" << "2024-03-01";
    QTest::newRow("o mês que vira") << "2026-02-28" << "2026-03-01";
    QTest::newRow("três anos") << "2024-01-01" << "2026-12-31";
    QTest::newRow("dias sem documentos") << "2025-01-01" << "2025-01-31";
}

// The same figures to the cent, in the same order, as one GROUP BY statement
// per figure gave, for the period and day by day.
void TesteRelatorioVendas::igualAoQueAsInstrucoesAntigasDavam()
{
    QFETCH(QString, de);
    QFETCH(QString, ate);
    BdTeste bd;
    historiaComViragens(bd);

    // With porDia false, the period map sits under the empty key.
    const QMap<QString, QVariantMap> antigo = relatorioAntigo(bd, de, ate, false);
    QCOMPARE(canonico(bd.db()->relatorioVendasQml(de, ate)), canonico(antigo.value(QString())));
    // Confirms the comparison saw content beyond the four scalar lines, except in January 2025,
    // when historiaComViragens writes no documents.
    QVERIFY(canonico(antigo.value(QString())).size() > 4 || de.startsWith("2025-01"));

    QVERIFY(porDiaIgualAoAntigo(bd, de, ate));
}

void TesteRelatorioVendas::textosParecidosSaoGruposDistintos_data()
{
    QTest::addColumn<QString>("de");
    QTest::addColumn<QString>("ate");
    QTest::newRow("um dia") << "2026-03-05" << "2026-03-05";
    QTest::newRow("os dois dias") << "2026-03-05" << "2026-03-06";
}

// Codes, designations and labels are grouped by their exact bytes, as one
// GROUP BY statement per figure grouped them: texts that differ in case,
// accents, blanks, length or only in their last byte stay apart, and lines
// without a code are one group whether their code is empty or missing.
void TesteRelatorioVendas::textosParecidosSaoGruposDistintos()
{
    QFETCH(QString, de);
    QFETCH(QString, ate);
    BdTeste bd;
    historiaComTextosDificeis(bd);

    const QVariantMap periodo = bd.db()->relatorioVendasQml(de, ate);
    const QMap<QString, QVariantMap> antigo = relatorioAntigo(bd, de, ate, false);
    QCOMPARE(canonico(periodo), canonico(antigo.value(QString())));
    // Every code of the store apart, the empty and the missing one together.
    QCOMPARE(periodo.value("vendasArtigos").toList().size(), de == ate ? 13 + 25 : 13 + 50);
    QCOMPARE(periodo.value("porMetodo").toList().size(), 6);

    QVERIFY(porDiaIgualAoAntigo(bd, de, ate));
}

void TesteRelatorioVendas::semCodigoEVazioNaoNulo_data()
{
    QTest::addColumn<QVariant>("primeiro");
    QTest::addColumn<QVariant>("segundo");
    // Both orders, empty then null and null then empty, so the result does not depend on which
    // kind is met first.
    QTest::newRow("código vazio") << QVariant(QString("")) << QVariant(QMetaType::fromType<QString>());
    QTest::newRow("código em falta") << QVariant(QMetaType::fromType<QString>()) << QVariant(QString(""));
}

// Lines without a code are one group, whose code is empty and not null,
// whether the first document's line has an empty or a missing code.
void TesteRelatorioVendas::semCodigoEVazioNaoNulo()
{
    QFETCH(QVariant, primeiro);
    QFETCH(QVariant, segundo);
    BdTeste bd;
    int numero = 0;
    for (const QVariant &codigo : {primeiro, segundo}) {
        const int doc = DocsTeste::inserirDoc(bd, {{"d_doc", "2026-03-05"}, {"numero", ++numero}, {"tot_valor", 1.5}});
        bd.exec("INSERT INTO doc_linhas (doc_id, linha_f, codigo, designacao, quantidade, valor)"
                " VALUES (?, 1, ?, 'Avulso', 1, 1.5)",
                {doc, codigo});
    }

    const RelatorioVendas periodo = bd.db()->relatorioVendas("2026-03-05", "2026-03-05");
    const QList<RelatorioVendas> dias = bd.db()->relatorioVendasDiario("2026-03-05", "2026-03-05");
    QCOMPARE(dias.size(), 1);
    for (const RelatorioVendas &r : {periodo, dias.first()}) {
        QCOMPARE(r.vendasArtigos.size(), 1);
        // The two lines of quantity 1 form one group, so its qtd is 2.0.
        QCOMPARE(r.vendasArtigos.first().qtd, 2.0);
        QVERIFY(r.vendasArtigos.first().codigo.isEmpty());
        // The group's code must be an empty QString, not a null one.
        QVERIFY(!r.vendasArtigos.first().codigo.isNull());
    }
}

void TesteRelatorioVendas::codigosComHashesParecidos_data()
{
    QTest::addColumn<QString>("de");
    QTest::addColumn<QString>("ate");
    QTest::newRow("um dia") << "2026-03-05" << "2026-03-05";
    QTest::newRow("os dois dias") << "2026-03-05" << "2026-03-06";
}

// Codes and labels whose hashes share their low bits, so that the reports'
// tables of texts keep them in one run of slots, are grouped as one GROUP BY
// statement per figure grouped them.
void TesteRelatorioVendas::codigosComHashesParecidos()
{
    QFETCH(QString, de);
    QFETCH(QString, ate);
    BdTeste bd;
    // globalSeed is the seed QHash uses by default, so the low bits these 300 codes share hold for
    // hashes taken in this process.
    const QStringList codigos = CodigosColidentes::comBitsBaixosIguais(300, 12, QHashSeed::globalSeed());
    historiaComCodigos(bd, codigos);

    const QVariantMap periodo = bd.db()->relatorioVendasQml(de, ate);
    QCOMPARE(canonico(periodo), canonico(relatorioAntigo(bd, de, ate, false).value(QString())));
    // Codes split per day by the parity of i, 150 on each day.
    QCOMPARE(periodo.value("vendasArtigos").toList().size(), de == ate ? 150 : 300);
    QVERIFY(porDiaIgualAoAntigo(bd, de, ate));
}

// A day's report reads that day's documents only, however long the history.
void TesteRelatorioVendas::umDiaNaoLeOsOutrosDias()
{
    BdTeste bd;
    // Documents fall on 2022-01-01 plus i % 700 days, at latest 2023-12-01, so none lands on
    // 2026-03-05.
    auto historia = [&bd](int de, int quantos) {
        for (int i = de; i < de + quantos; ++i) {
            const int doc = DocsTeste::inserirDoc(
                bd, {{"numero", i}, {"d_doc", QDate(2022, 1, 1).addDays(i % 700).toString("yyyy-MM-dd")},
                     {"tot_valor", 3.0}, {"suj_taxa1", 23}});
            DocsTeste::inserirPagamento(bd, doc, 2, "CASH", 3.0);
            DocsTeste::inserirLinha(bd, doc, 1, "H", "Antigo", 1, 3.0);
        }
    };
    historia(1, 10);
    const int dia = DocsTeste::inserirDoc(bd, {{"numero", 5000}, {"d_doc", "2026-03-05"}, {"tot_valor", 2.0}});
    DocsTeste::inserirLinha(bd, dia, 1, "C", "Cafe", 1, 2.0);
    // The probe is attached after the history is written, so only the reports' own work is
    // counted.
    SondaSqlite sonda(bd.sql());
    bd.db()->relatorioVendasQml("2026-03-05", "2026-03-05");
    bd.db()->relatorioVendasDiarioQml("2026-03-05", "2026-03-05");
    // Baseline count for the table docs with 11 documents present.
    const int poucos = sonda.passos("docs");

    // 500 more documents on other days, then the counts restart.
    historia(11, 500);
    sonda.limpar();
    QCOMPARE(bd.db()->relatorioVendasQml("2026-03-05", "2026-03-05").value("nDocs").toInt(), 1);
    QCOMPARE(bd.db()->relatorioVendasDiarioQml("2026-03-05", "2026-03-05").size(), 1);
    // Allows 20 more steps for the larger table. A count that grows with the history fails.
    QVERIFY2(sonda.passos("docs") <= poucos + 20, qPrintable(QString("%1 -> %2").arg(poucos).arg(sonda.passos("docs"))));
}

// 0.1 + 0.2 is not 0.3 in binary: sums equal to the cent keep the order of
// their codes, whatever the last bits of their additions.
void TesteRelatorioVendas::somasIguaisAoCentimoPelaOrdemDoCodigo()
{
    BdTeste bd;
    const int doc = DocsTeste::inserirDoc(bd, {{"d_doc", "2026-03-05"}, {"tot_valor", 0.6}});
    // B's two lines add to 0.1 + 0.2 = 0.30000000000000004, slightly above A's 0.3. Sorted on raw
    // doubles, B would come first; the expected text puts A first.
    DocsTeste::inserirLinha(bd, doc, 1, "B", "Bolo", 1, 0.1);
    DocsTeste::inserirLinha(bd, doc, 2, "B", "Bolo", 1, 0.2);
    DocsTeste::inserirLinha(bd, doc, 3, "A", "Agua", 1, 0.3);

    const QVariantMap r = bd.db()->relatorioVendasQml("2026-03-05", "2026-03-05");
    QCOMPARE(texto(r.value("vendasArtigos"), {"codigo", "total"}), QString("A|0.30; B|0.30"));
    const QVariantMap dia = bd.db()->relatorioVendasDiarioQml("2026-03-05", "2026-03-05").value(0).toMap();
    QCOMPARE(texto(dia.value("vendasArtigos"), {"codigo", "total"}), QString("A|0.30; B|0.30"));
}

// A day holds only its own groups of payment methods, operators and items,
// however many the period has: with each day's keys its own, four times the
// days take about four times the memory, not sixteen times.
void TesteRelatorioVendas::cadaDiaSoComOsSeusGrupos()
{
    // The smaller run covers 500 days and the larger run 2000.
    const int dias = 500;
    BdTeste bd;
    historiaComChavesDeUmDia(bd, 4 * dias);

    const size_t umQuarto = picoDoDiario(bd, dias);
    const size_t tudo = picoDoDiario(bd, 4 * dias);
    // picoDoDiario's own checks have already failed, so no ratio is tested.
    if (QTest::currentTestFailed())
        return;
    // Memory that grows with the days gives about 4 times more for four times the days. Memory
    // that grows with days times keys would give about 16 times. The limit of 8 separates the two,
    // and umQuarto > 0 ensures something was measured.
    QVERIFY2(umQuarto > 0 && tudo < 8 * umQuarto, qPrintable(QString("%1 -> %2 bytes").arg(umQuarto).arg(tudo)));
}

void TesteRelatorioVendas::imprimirTexto()
{
    BdTeste bd;
    ImpressoraTcpFalsa impressora;
    // The fake printer must be listening before a print is sent to its destino.
    QVERIFY(impressora.aOuvir());

    const QVariantMap ok = bd.db()->imprimirTextoQml(impressora.destino(), "Relatorio de vendas");
    QCOMPARE(ok, (QVariantMap{{"ok", true}, {"erro", QString()}}));
    QVERIFY(impressora.recebido().contains("Relatorio de vendas"));

    // A destination of only blanks gives ok false and the translated printer.erro_sem_destino
    // text.
    const QVariantMap falha = bd.db()->imprimirTextoQml("  ", "x");
    QCOMPARE(falha, (QVariantMap{{"ok", false}, {"erro", t("printer.erro_sem_destino")}}));
}

// QTEST_GUILESS_MAIN provides main with a QCoreApplication. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TesteRelatorioVendas)
#include "tst_RelatorioVendas.moc"
