#pragma once

#include <QtGlobal>

// The values of the calibration-settings file, one field per key (the key in
// the comment). All are 0 at program start and keep their value between runs.
struct CalibrationSettings {
    qint32 TempTaratura = 0;                 // "TEMP taratura"
    qint32 RpmMinimi = 0;                    // "Rpm minimi"
    double AttesaMinimoMs = 0;               // "Attesa minimo ms"
    qint32 NumCampioniMinimo = 0;            // "Num Campioni minimo"
    double FreqCampioniMinimoMs = 0;         // "Freq Campioni minimo ms"
    quint8 AttivaTuttiICil = 0;              // "Attiva tutti i Cil"
    quint8 PassaABenzinaQuandoTariIlMinimo = 0; // "PassaABenzinaQuandoTariIlMinimo"
    qint32 RpmMassimo = 0;                   // "Rpm Massimo"
    qint32 DeltaVisualizzazioneRPMMax = 0;   // "DeltaVisualizzazioneRPMMax"
    double AttesaMassimoMs = 0;              // "Attesa massimo ms"
    qint32 NumCampioniMassimo = 0;           // "Num Campioni massimo"
    double FreqCampioniMassimoMs = 0;        // "Freq Campioni massimo ms"
    double PrimaAttesaMs = 0;                // "Prima attesa ms"
    double AttesaCorrInjMs = 0;              // "Attesa corr inj ms"
    qint32 NumCampioniCorrInj = 0;           // "Num Campioni corr inj"
    double FreqCampioniCorrInjMs = 0;        // "Freq Campioni corr inj ms"
    qint32 CicliInTolleranzaInj = 0;         // "Cicli in tolleranza inj"
    qint32 MaxCicliNonInTolleranzaInj = 0;   // "Max cicli non in tolleranza inj"
    qint32 TolleranzaInCorrezioneInjPct = 0; // "Tolleranza in correzione inj %"
    qint32 StepDiCorrezioneInjPct = 0;       // "Step di Correzione inj %"
    qint32 MassimaCorrezioneInjUs = 0;       // "Massima correzione inj us"
    qint32 RpmRitornoMinimo = 0;             // "Rpm ritorno minimo"
    double AttesaRitornoMinimoMs = 0;        // "Attesa ritorno minimo ms"
    double AttesaCorrMinimoMs = 0;           // "Attesa corr minimo ms"
    qint32 NumCampioniCorrMinimo = 0;        // "Num Campioni corr minimo"
    double FreqCampioniCorrMinimoMs = 0;     // "Freq Campioni corr minimo ms"
    qint32 CicliInTolleranzaMinimo = 0;      // "Cicli in tolleranza minimo"
    qint32 MaxCicliNonInTolleranzaMinimo = 0; // "Max cicli non in tolleranza minimo"
    qint32 MaxCicliSottoTolleranzaNonInTolleranza = 0; // "Max cicli sotto tollorenza non in tolleranza"
    qint32 TolleranzaInCorrezioneMinimoPct = 0; // "Tolleranza in correzine minimo %"
    qint32 StepDiCorrezioneMinimoPct = 0;    // "Step di Correzione minimo %"
    qint32 MassimaCorrezioneMinimoUs = 0;    // "Massima correzione minimo us"
    qint32 MassimaCorrezioneUs = 0;          // "Massima Correzione us"
    qint32 MinimaCorrezioneUs = 0;           // "Minima correzione us"
    qint32 SogliaRilascioPct = 0;            // "Soglia Rilascio %"
    qint32 SogliaSecondoSetPct = 0;          // "Soglia Secondo Set %"
    qint32 SogliaTerzoSetPct = 0;            // "Soglia Terzo Set %"
    qint32 SmagrimentoTerzoSetPct = 0;       // "Smagrimento Terzo Set %"
    qint32 SmagrimentoRilascioPct = 0;       // "Smagrimento Rilascio %"
    qint32 DisabilitaCentraggioCompensazione = 0; // "Disabilita Centraggio Compensazione"
    qint32 MediaPressSohOffset = 0;          // "MediaPress_Soh_Offset"
    qint32 MediaRpmSohOffset = 0;            // "MediaRpm_Soh_Offset"

    bool operator==(const CalibrationSettings&) const = default;
};
