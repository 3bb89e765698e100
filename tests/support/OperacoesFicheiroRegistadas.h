#pragma once

#include "OperacoesFicheiro.h"
#include "SubstituicaoConteudo.h"

#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <functional>

class OperacoesFicheiroRegistadas;

// A restore's replacement of a store's content, recorded among the file
// steps of `registo` as "substituir:<from>><to>", made to fail and acted
// around as they are.
class SubstituicaoRegistada : public SubstituicaoConteudo
{
public:
    explicit SubstituicaoRegistada(OperacoesFicheiroRegistadas &registo);
    ~SubstituicaoRegistada() override;
    SubstituicaoRegistada(const SubstituicaoRegistada &) = delete;
    SubstituicaoRegistada &operator=(const SubstituicaoRegistada &) = delete;

    bool substituir(const QString &de, sqlite3 *para, const std::function<bool()> &confirmar, QString &erro) override;

private:
    OperacoesFicheiroRegistadas &m_registo;
};

// The real flushes and renames, each recorded in order as "ficheiro:<path>",
// "descritor:<path>" (a file flushed on the descriptor that wrote it),
// "pasta:<path>" or "renomear:<from>><to>", with a restore's replacement of
// the store's content as "substituir:<from>><to>", for as long as this
// lives. Steps can be made to fail, and a test can act before and after each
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

    // The first step of this kind ("ficheiro", "descritor", "pasta",
    // "renomear", "substituir") whose record matches `padrao` fails with
    // "falha simulada", doing nothing; with `depoisDe`, the first such step
    // after one whose whole record ("tipo:registo") matches it. Each call
    // adds one such failure.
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
    // and right before a flush of the folder it went to, on its own thread;
    // else the first that did not. A step made to fail did nothing and is
    // not asked for its flushes.
    QString renomeacaoSemFluxo() const;

private:
    friend class SubstituicaoRegistada;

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
    SubstituicaoRegistada m_substituicao{*this};
};
