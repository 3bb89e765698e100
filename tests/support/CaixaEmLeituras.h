#pragma once

#include "GuiaoDialogos.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class CaixaDialog;
class QPushButton;

// The till's acts tapped on its dialog while the store's disk refuses one of
// the act's reads, each in turn, from the first to the last. Each run either
// acts exactly as with no fault; or acts as with no fault and says, naming
// the disk, that its slip could not be read; or refuses naming the disk with
// nothing stored changed (read on a connection of its own), and the same
// dialog then acts once the disk answers.
namespace CaixaEmLeituras {
// The operator the till's dialog is opened for.
constexpr int OPERADOR = 7;

// What one tap left.
struct Resultado {
    QList<GuiaoDialogos::Registo> caixas; // every dialog it opened
    QString recibo;                       // the slip shown, without its times; empty when none
    QString guardado;                     // what the store holds after it
    bool fechouJanela = false;            // the till's dialog accepted
};

// Taps `botao` of the till's dialog.
using TocarBotao = std::function<void(QPushButton *botao)>;
// An act: answers the dialogs it opens (into `f.caixas` and `f.recibo`) and
// taps its button on `caixa` through `tocarBotao`.
using Ato = std::function<void(CaixaDialog &caixa, const TocarBotao &tocarBotao, Resultado &f)>;

// What the till's acts could change, on a connection of its own: the
// sessions with their stored figures, the movements with their numbers, the
// documents.
QString guardado(const QString &caminho);
// A slip's times come from the clock, which runs on between runs.
QString semHoras(QString html);

struct Varrido {
    int leituras = 0;   // the reads of the run with no fault
    int recusados = 0;  // runs refused
    int semTalao = 0;   // runs that acted and said their slip was not read
    QStringList falhadas; // the statements a read failed in
};

// The sweep of `ato` over copies of the store `semente`: `conferir` checks
// the run with no fault first; `semTalao` is the box that says the act
// stands but its slip was not read (none where the act reads nothing after
// it stored); `recusa` is the box of the act refused, which says so before
// it names the disk; with `emDiante`, the disk fails from the failed read
// on. What the sweep met goes in `v`.
void varrer(const QString &semente, const Ato &ato, const char *semTalao, const char *recusa, bool emDiante,
            const std::function<void(const Resultado &certo)> &conferir, Varrido &v);
}
