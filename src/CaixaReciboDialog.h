#pragma once

#include "RegistosCaixa.h"

#include <QDialog>
#include <QString>

#include <memory>

class DisposicaoNoEcra;
class QTextBrowser;
class QTextDocument;

// Internal, non-fiscal receipt of a cash-session event (opening, withdrawal,
// closing): an HTML preview that can be printed. Its body is fixed Portuguese.
class CaixaReciboDialog : public QDialog
{
    Q_OBJECT
public:
    // Opening receipt.
    CaixaReciboDialog(int sessaoId, const QString &operadorNome, const QString &dataHora, double fundo,
                      QWidget *parent);
    // Closing receipt.
    CaixaReciboDialog(int sessaoId, const QString &abertaPor, const QString &dataAbertura,
                      const QString &fechadaPor, const QString &dataFecho, const CaixaResumoFecho &resumo,
                      double saldoEsperado, bool comContagem, double saldoContado, double diferenca,
                      QWidget *parent);
    // Movement receipt.
    CaixaReciboDialog(int sessaoId, const QString &tipoMov, const QString &operadorNome, const QString &dataHora,
                      double valor, const QString &motivo, QWidget *parent);
    ~CaixaReciboDialog() override;

    // `numeroAParte`: each cancelled document's number on a row of its own.
    QString gerarHTML(bool numeroAParte = false) const;

protected:
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private slots:
    void imprimir();

private:
    enum Tipo { Abertura = 0, Fecho = 1, Movimento = 2 };
    // How the closing slip sets out its tables: a cancelled document's
    // number sharing its row or on a row of its own; or the narrow form of a
    // 58 mm roll, where names take rows across the table and a record's
    // values print one a line beside their labels.
    enum Forma { UmaLinha, NumeroAParte, Estreita };

    void construirUI();
    void encherPreview(bool numeroAParte);
    void disporParaALargura(int larguraDaVista);
    bool numeroAParteNaLargura(int largura);
    const DisposicaoNoEcra &disposicao();
    void preencherParaAPagina(QTextDocument &documento) const;
    bool primeiraNumaLinhaCabe(const QTextDocument &documento) const;
    QString htmlDaForma(Forma forma) const;
    QString htmlAbertura() const;
    QString htmlMovimento() const;
    QString htmlFecho(Forma forma) const;
    QString htmlTabelaIva() const;
    QString htmlTabelaMetodos() const;
    QString htmlArtigos(Forma forma) const;
    static QString htmlAnulacoes(const QList<CaixaAnulacao> &anulacoes, Forma forma);
    static QString anulacaoEstreita(const CaixaAnulacao &anulacao);
    QString htmlPedidosAnulados(Forma forma) const;

    int tipo = Abertura;
    int sessaoId = 0;
    QString operadorNome;
    QString dataHora;
    double fundo = 0.0;
    QString abertaPor;
    QString fechadaPor;
    QString dataAbertura;
    QString dataFecho;
    CaixaResumoFecho resumo;
    double saldoEsperado = 0.0;
    double saldoContado = 0.0;
    double diferenca = 0.0;
    bool comContagem = false;
    QString tipoMov;
    QString motivo;
    double valor = 0.0;
    QTextBrowser *preview = nullptr;
    int larguraNoEcra = -1; // the preview's text width the slip was last laid out for
    bool numeroAParteNoEcra = false; // what the preview holds
    std::unique_ptr<DisposicaoNoEcra> disposicaoNoEcra; // of the text the preview holds, once measured
};
