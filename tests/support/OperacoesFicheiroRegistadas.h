#pragma once

#include "OperacoesFicheiro.h"

#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <functional>

// The real flushes, renames and links, each recorded in order as
// "ficheiro:<path>", "descritor:<path>" (a file flushed on the descriptor
// that wrote it), "pasta:<path>", "renomear:<from>><to>", "ligar:<from>><to>"
// or "substituir:<from>><to>" (a store's content replaced), for as long as
// this lives. Steps can be made to fail, and a test can act before and after
// each step (on the thread that runs it, a worker's included).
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
    bool substituirConteudo(const QString &de, sqlite3 *para, const std::function<bool()> &confirmar,
                            QString &erro) override;

    // The first step of this kind ("ficheiro", "descritor", "pasta",
    // "renomear", "ligar") whose record matches `padrao` fails with "falha
    // simulada", doing nothing; with `depoisDe`, the first such step after
    // one whose whole record ("tipo:registo") matches it. Each call adds one
    // such failure.
    void falharEm(const QString &tipo, const QString &padrao, const QString &depoisDe = QString());
    // Runs before each step with its kind and record.
    void antesDeCada(std::function<void(const QString &tipo, const QString &registo)> acao);
    // Runs after each step not made to fail, whatever it answered, with its
    // kind and record.
    void depoisDeCada(std::function<void(const QString &tipo, const QString &registo)> acao);

    QStringList registo() const;
    // Every rename as "<from>><to>", in order.
    QStringList renomeacoes() const;
    // Empty when every rename came right after a flush of the file it moved
    // and right before a flush of the folder it went to, and every link right
    // before a flush of its folder, on its own thread; else the first that
    // did not. A step made to fail did nothing and is not asked for its flushes.
    QString renomeacaoSemFluxo() const;

private:
    bool passo(const QString &tipo, const QString &registo, QString &erro);
    // The step recorded, then made unless it is to fail, then the act after it.
    bool fazer(const QString &tipo, const QString &registo, QString &erro, const std::function<bool()> &real);

    struct Falha
    {
        QString tipo;
        QRegularExpression padrao;
        QRegularExpression depoisDe; // empty once the step it waits for came
    };

    mutable QMutex m_mutex;
    QStringList m_registo;
    QList<Qt::HANDLE> m_fios; // the thread of each step recorded
    QList<Falha> m_falhas; // those still to come
    QList<int> m_falhados; // the records of the steps made to fail
    std::function<void(const QString &, const QString &)> m_antes;
    std::function<void(const QString &, const QString &)> m_depois;
};
