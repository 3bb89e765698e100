#include "Dicionarios.h"
#include "I18n.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {
// The placeholder names of a text, in order, repeats included.
QStringList marcadores(const QString &texto)
{
    static const QRegularExpression padrao(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    QStringList nomes;
    for (auto it = padrao.globalMatch(texto); it.hasNext();)
        nomes << it.next().captured(1);
    return nomes;
}

// Texts that write an address form ("IP:porta", "IP:port", "IP:poort") as
// wording; they are looked up without values, so the colon starts nothing.
bool escreveEndereco(const QString &chave)
{
    static const QSet<QString> chaves = {
        QStringLiteral("gestao.config_dispositivos_info"), QStringLiteral("gestao.config_balancas_info"),
        QStringLiteral("gestao.bal_destino_ajuda"), QStringLiteral("balanca.erro_destino_invalido"),
        QStringLiteral("gestao.impressora_destino_ajuda")};
    return chaves.contains(chave);
}
}

class TesteI18n : public QObject
{
    Q_OBJECT
private slots:
    void dicionariosTemAsMesmasChaves();
    void textosNaoVazios();
    void marcadoresIguaisNasTresLinguas();
    void textosDeReferencia_data();
    void textosDeReferencia();
    void preencherMarcadores_data();
    void preencherMarcadores();
};

void TesteI18n::dicionariosTemAsMesmasChaves()
{
    const auto pt = Dicionarios::dicionarioPt();
    const auto en = Dicionarios::dicionarioEn();
    const auto nl = Dicionarios::dicionarioNl();
    QCOMPARE(pt.size(), 712);
    const QStringList chaves = pt.keys();
    QCOMPARE(QSet<QString>(chaves.cbegin(), chaves.cend()), QSet<QString>(en.keyBegin(), en.keyEnd()));
    QCOMPARE(QSet<QString>(chaves.cbegin(), chaves.cend()), QSet<QString>(nl.keyBegin(), nl.keyEnd()));

    static const QRegularExpression formaChave(QStringLiteral("^[a-z]+\\.[a-z][a-z0-9_]*$"));
    for (const QString &chave : chaves)
        QVERIFY2(formaChave.match(chave).hasMatch(), qPrintable(chave));
}

void TesteI18n::textosNaoVazios()
{
    for (const auto *dic : {&Dicionarios::dicionarioPt(), &Dicionarios::dicionarioEn(), &Dicionarios::dicionarioNl()}) {
        for (auto it = dic->cbegin(); it != dic->cend(); ++it)
            QVERIFY2(!it.value().trimmed().isEmpty(), qPrintable(it.key()));
    }
}

void TesteI18n::marcadoresIguaisNasTresLinguas()
{
    const auto &pt = Dicionarios::dicionarioPt();
    int comMarcadores = 0;
    for (auto it = pt.cbegin(); it != pt.cend(); ++it) {
        const QString &chave = it.key();
        const QString &textoPt = it.value();
        const QString textoEn = Dicionarios::dicionarioEn().value(chave);
        const QString textoNl = Dicionarios::dicionarioNl().value(chave);
        QVERIFY2(textoPt.count(QLatin1Char('\n')) == textoEn.count(QLatin1Char('\n'))
                     && textoPt.count(QLatin1Char('\n')) == textoNl.count(QLatin1Char('\n')),
                 qPrintable(chave));
        if (escreveEndereco(chave))
            continue;
        const QStringList nomes = marcadores(textoPt);
        QVERIFY2(marcadores(textoEn) == nomes, qPrintable(chave + QStringLiteral(" (en)")));
        QVERIFY2(marcadores(textoNl) == nomes, qPrintable(chave + QStringLiteral(" (nl)")));
        if (!nomes.isEmpty())
            ++comMarcadores;
    }
    QCOMPARE(comMarcadores, 102);
}

void TesteI18n::textosDeReferencia_data()
{
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("pt");
    QTest::addColumn<QString>("en");
    QTest::addColumn<QString>("nl");
    QTest::newRow("tipo listado duas vezes") << "gestao.campo_tipo" << "Tipo:" << "Type:" << "Type:";
    QTest::newRow("nome listado duas vezes") << "gestao.campo_nome" << "Nome:" << "Name:" << "Naam:";
    QTest::newRow("papel gerente") << "gestao.papel_gerente" << "Gerente" << "Manager" << "Manager";
    QTest::newRow("branco inicial") << "caixa.retirar_gaveta_motivo" << " e respetivo motivo."
                                    << " and its reason." << " en de bijbehorende reden.";
    QTest::newRow("emoji e dois brancos") << "login.fechar_app" << "✕  Fechar aplicação"
                                          << "✕  Close application" << "✕  Applicatie sluiten";
    QTest::newRow("aspas do nome")
        << "gestao.eliminar_artigo_msg" << "Eliminar \":nome\"?\nEsta ação não pode ser desfeita."
        << "Delete \":nome\"?\nThis action cannot be undone."
        << "\":nome\" verwijderen?\nDeze actie kan niet ongedaan worden gemaakt.";
}

void TesteI18n::textosDeReferencia()
{
    QFETCH(QString, chave);
    QFETCH(QString, pt);
    QFETCH(QString, en);
    QFETCH(QString, nl);
    QCOMPARE(Dicionarios::dicionarioPt().value(chave), pt);
    QCOMPARE(Dicionarios::dicionarioEn().value(chave), en);
    QCOMPARE(Dicionarios::dicionarioNl().value(chave), nl);
}

// A key that no dictionary holds is shown as itself, and its placeholders are
// filled like those of any text: that lets these rows use free texts.
void TesteI18n::preencherMarcadores_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QVariantMap>("valores");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("chave inexistente") << "chave.inexistente" << QVariantMap() << "chave.inexistente";
    QTest::newRow("chave com maiuscula") << "App.sim" << QVariantMap() << "App.sim";
    QTest::newRow("chave com branco") << "app.sim " << QVariantMap() << "app.sim ";
    QTest::newRow("mapa vazio mantem marcadores") << "Zona :n" << QVariantMap() << "Zona :n";
    QTest::newRow("valor por nome") << "Zona :n" << QVariantMap{{"n", 3}} << "Zona 3";
    QTest::newRow("nome com outra caixa") << "Zona :n" << QVariantMap{{"N", 3}} << "Zona :n";
    QTest::newRow("nome diferente") << "Zona :n" << QVariantMap{{"nome", 3}} << "Zona :n";
    QTest::newRow("nome inteiro, nao prefixo") << ":nome e :n" << QVariantMap{{"n", 5}} << ":nome e 5";
    QTest::newRow("repetido duas vezes") << ":n + :n" << QVariantMap{{"n", 2}} << "2 + 2";
    QTest::newRow("valor nao volta a ser lido")
        << ":a :valor" << QVariantMap{{"a", ":valor"}, {"valor", "X"}} << ":valor X";
    QTest::newRow("horas, enderecos e dois pontos finais")
        << "às 12:30 em 192.168.1.50:9100 a:" << QVariantMap{{"n", 1}} << "às 12:30 em 192.168.1.50:9100 a:";
    QTest::newRow("IP:porta com porta") << "IP:porta" << QVariantMap{{"porta", 9100}} << "IP9100";
    QTest::newRow("so o segundo dois pontos") << "BT::endereco" << QVariantMap{{"endereco", "AA"}} << "BT:AA";
    QTest::newRow("valor nulo") << "[:n]" << QVariantMap{{"n", QVariant()}} << "[]";
    QTest::newRow("valor sem texto") << "[:n]" << QVariantMap{{"n", QVariantMap{{"x", 1}}}} << "[]";
    QTest::newRow("soma sem pago") << "erro.soma_pagamentos" << QVariantMap{{"total", "10,00"}}
                                   << "A soma dos pagamentos (:pago) não corresponde ao total (10,00).";
}

void TesteI18n::preencherMarcadores()
{
    QFETCH(QString, texto);
    QFETCH(QVariantMap, valores);
    QFETCH(QString, esperado);
    QCOMPARE(t(texto, valores), esperado);
}

QTEST_MAIN(TesteI18n)
#include "tst_I18n.moc"
