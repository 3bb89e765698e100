#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

// Client of the tax authority's series registration service. This build has
// no cryptography for the service's security header, so every registration
// answers that the feature is not available. Its arguments carry passwords:
// nothing here logs or echoes them.
class ATSeriesWebService : public QObject
{
    Q_OBJECT
public:
    enum Ambiente { Teste = 0, Producao = 1 };

    struct Resultado
    {
        bool ok = false;
        QString codValidacao;
        QString erro;
        int codResultOper = -1;
        QString msgResultOper;
    };

    explicit ATSeriesWebService(QObject *parent = nullptr);

    Resultado registarSerie(Ambiente ambiente, const QString &nifSubutilizador,
                            const QString &password, const QString &caminhoCertPfx,
                            const QString &passwordPfx, const QString &caminhoChavePublicaAT,
                            const QString &serie, const QString &tipoSerie,
                            const QString &classeDoc, const QString &tipoDoc, int numInicialSeq,
                            const QString &dataInicioPrevUtilizIso, int numCertSWFatur,
                            const QString &meioProcessamento);

    Q_INVOKABLE QVariantMap registarSerieQml(const QString &ambiente, const QString &nifSubutilizador,
                                             const QString &password, const QString &caminhoCertPfx,
                                             const QString &passwordPfx,
                                             const QString &caminhoChavePublicaAT,
                                             const QString &serie, const QString &tipoSerie,
                                             const QString &classeDoc, const QString &tipoDoc,
                                             int numInicialSeq, const QString &dataInicioPrevUtilizIso,
                                             int numCertSWFatur, const QString &meioProcessamento);

    // Deciphers the stored authority password; empty in this build.
    static QString decifrarPassword(const QString &cifradoB64, const QString &chaveB64);

    static QUrl urlAmbiente(Ambiente ambiente);
    static bool construirSecurityHeader(const QString &utilizador, const QString &password,
                                        QString &nonceB64, QString &passwordCifradaB64,
                                        QString &criado, QString &erro);
};
