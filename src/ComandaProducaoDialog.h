#pragma once

#include "RegistosSala.h"

#include <QDialog>

class QTextBrowser;

// Production tickets in their two forms: the 32-column text for a section's
// receipt printer, and on-screen cards for sections without one.
class ComandaProducaoDialog : public QDialog
{
    Q_OBJECT
public:
    ComandaProducaoDialog(const QList<ComandaSeccaoGrupo> &novos, const QList<ComandaSeccaoGrupo> &anulados,
                          const QString &mesaNome, const QString &operadorNome, QWidget *parent = nullptr);

    QString gerarCartao(const ComandaSeccaoGrupo &grupo, bool anulado) const;
    QString gerarHTML() const;

    // Reads the clock itself: each ticket carries the time it was made.
    static QString gerarTextoParaImpressora(const ComandaSeccaoGrupo &grupo, bool anulado,
                                            const QString &mesaNome, const QString &operadorNome);

private:
    void construirUI();

    QList<ComandaSeccaoGrupo> novos;
    QList<ComandaSeccaoGrupo> anulados;
    QString mesaNome;
    QString operadorNome;
    QString dataHora;
    QTextBrowser *browser = nullptr;
};
