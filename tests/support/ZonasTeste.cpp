/*
 * Builds the zones-and-tables fixture over a copy of a seeded store. loja writes the seed rows,
 * semente hands loja to BdTeste::semente under the name "zonas", and the constructor links the
 * client, opens and refreshes the settings window, then clears the dialog script.
 */
#include "ZonasTeste.h"

#include "PaginasGestao.h"

ZonasTeste::ZonasTeste(bool configurar, const QString &sementeDaLoja)
    : bd(sementeDaLoja)
{
    if (configurar)
        cliente.configurar(servidor.url(), QStringLiteral("k"), 3);
    janela.setSyncClient(&cliente);
    PaginasGestao::abrirConfiguracoes(janela);
    janela.atualizarTudo();
    // Cleared last, so dialogs raised while the page opens and refreshes are not counted by the
    // tests.
    guiao.limpar();
}

void ZonasTeste::loja(BdTeste &bd)
{
    for (const char *tabela : {"contas_abertas", "mesas", "zonas"})
        bd.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(tabela)));
    bd.exec("INSERT INTO zonas (id, nome, ordem, ativo) VALUES (1, 'Sala', 1, 1), (2, 'Bar', 4, 1)");
    bd.exec("INSERT INTO mesas (id, nome, lugares, zona_id, ordem, ativo, multi_conta) VALUES "
            "(1, 'Sala 1', 4, 1, 1, 1, 0), (2, 'Sala 2', 2, 1, 2, 1, 1), (3, 'Sala 3', 6, 1, 7, 0, 0), "
            "(8, 'Varanda', 4, 77, 3, 1, 0), (9, 'Balcão', 1, NULL, 5, 1, 0)");
}

QString ZonasTeste::semente()
{
    return BdTeste::semente(QStringLiteral("zonas"), loja);
}
