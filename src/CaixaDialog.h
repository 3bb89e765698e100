#pragma once

#include "RegistosCaixa.h"

#include <QDialog>
#include <QString>

class DatabaseManager;
class QGraphicsScene;
class QVBoxLayout;

// The cash register of terminal 1 for the logged-in operator: open with a
// float, take cash out ("Sangria", "Saída" with a reason), close with or
// without a count. Each successful action shows its cash receipt.
class CaixaDialog : public QDialog
{
    Q_OBJECT
public:
    CaixaDialog(DatabaseManager *db, int operadorId, const QString &operadorNome, QWidget *parent);

private:
    void recarregar();
    void reencaixarEscala();
    void mostrarFechada();
    void mostrarAberta(const CaixaInfo &info);
    void acaoAbrir();
    // The keys of a movement's refusal boxes, which lead with the movement:
    // not recorded, and not known whether it was (its commit failed and the
    // store could not be read after).
    struct Recusas {
        const char *recusada;
        const char *incerta;
    };
    void acaoMovimento(const QString &tipo, bool pedirMotivo, const Recusas &recusas);
    void recusar(const char *recusa, const QString &erro);
    void acaoFechar(int sessaoId, const QString &operadorAbertura);
    bool pedirContagem(double esperado, double &contado);
    void mostrarDiferenca(double esperado, double contado, double diferenca);

    DatabaseManager *db = nullptr;
    int operadorId = 0;
    QString operadorNome;
    QVBoxLayout *conteudo = nullptr;
    QVBoxLayout *layoutDialogo = nullptr;
    QWidget *painel = nullptr;
    QGraphicsScene *cena = nullptr;
};
