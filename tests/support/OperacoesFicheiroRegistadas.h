#pragma once

#include "OperacoesFicheiro.h"

#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <functional>

// The real flushes, renames and links, each recorded in order as
// "ficheiro:<path>", "descritor:<path>" (a file flushed on the descriptor
// that wrote it), "pasta:<path>", "renomear:<from>><to>" or
// "ligar:<from>><to>", for as long as this lives. Steps can be made to fail, and a test can act before each
// step (on the thread that runs it, a worker's included).
class OperacoesFicheiroRegistadas : public OperacoesFicheiro
{
public:
    OperacoesFicheiroRegistadas();
    ~OperacoesFicheiroRegistadas() override;
    OperacoesFicheiroRegistadas(const OperacoesFicheiroRegistadas &) = delete;
    OperacoesFicheiroRegistadas &operator=(const OperacoesFicheiroRegistadas &) = delete;

    bool sincronizarFicheiro(const QString &caminho, QString &erro) override;
    bool sincronizarAberto(QFile &ficheiro, QString &erro) override;
    bool sincronizarPasta(const QString &pasta, QString &erro) override;
    bool renomear(const QString &de, const QString &para, bool substituir, QString &erro) override;
    bool ligar(const QString &de, const QString &para, QString &erro) override;

    // The first step of this kind ("ficheiro", "descritor", "pasta",
    // "renomear", "ligar") whose record matches `padrao` fails with "falha
    // simulada", doing nothing; with `depoisDe`, the first such step after
    // one whose whole record ("tipo:registo") matches it. Each call adds one
    // such failure.
    void falharEm(const QString &tipo, const QString &padrao, const QString &depoisDe = QString());
    // Runs before each step with its kind and record.
    void antesDeCada(std::function<void(const QString &tipo, const QString &registo)> acao);

    QStringList registo() const;
    // Every rename as "<from>><to>", in order.
    QStringList renomeacoes() const;
    // Empty when every rename came right after a flush of the file it moved
    // and right before a flush of the folder it went to, and every link right
    // before a flush of its folder; else the first that did not. A step made
    // to fail did nothing and is not asked for its flushes.
    QString renomeacaoSemFluxo() const;

private:
    bool passo(const QString &tipo, const QString &registo, QString &erro);

    struct Falha
    {
        QString tipo;
        QRegularExpression padrao;
        QRegularExpression depoisDe; // empty once the step it waits for came
    };

    mutable QMutex m_mutex;
    QStringList m_registo;
    QList<Falha> m_falhas; // those still to come
    QList<int> m_falhados; // the records of the steps made to fail
    std::function<void(const QString &, const QString &)> m_antes;
};
