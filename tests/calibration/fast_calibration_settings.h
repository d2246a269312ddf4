/*
 * Builds the settings that CalibrationFixture::SetUp puts into the calibration state, with waits
 * of at most 100 ms and two samples per measurement so that a simulated run ends quickly. The
 * value is returned fresh, so a test can change its own copy.
 */
#pragma once

#include "pages/calibration/calibration_settings.h"

// The fast calibration settings of the test fixtures.
inline CalibrationSettings fastCalibrationSettings()
{
    CalibrationSettings s;
    s.TempTaratura = 50;
    s.RpmMinimi = 500;
    s.AttesaMinimoMs = 50;
    s.NumCampioniMinimo = 2;
    s.FreqCampioniMinimoMs = 20;
    // raiseSpeedFromPhaseFour drives the engine to 2600 by default, which is above this speed and
    // within the 200 set below; change them together.
    s.RpmMassimo = 2500;
    s.DeltaVisualizzazioneRPMMax = 200;
    s.AttesaMassimoMs = 50;
    s.NumCampioniMassimo = 2;
    s.FreqCampioniMassimoMs = 20;
    s.PrimaAttesaMs = 100;
    s.AttesaCorrInjMs = 100;
    s.NumCampioniCorrInj = 2;
    s.FreqCampioniCorrInjMs = 20;
    s.CicliInTolleranzaInj = 2;
    s.MaxCicliNonInTolleranzaInj = 15;
    s.TolleranzaInCorrezioneInjPct = 3;
    s.StepDiCorrezioneInjPct = 50;
    s.MassimaCorrezioneInjUs = 500;
    s.RpmRitornoMinimo = 1200;
    s.AttesaRitornoMinimoMs = 100;
    s.AttesaCorrMinimoMs = 100;
    s.NumCampioniCorrMinimo = 2;
    s.FreqCampioniCorrMinimoMs = 20;
    s.CicliInTolleranzaMinimo = 2;
    s.MaxCicliNonInTolleranzaMinimo = 15;
    s.MaxCicliSottoTolleranzaNonInTolleranza = 5;
    s.TolleranzaInCorrezioneMinimoPct = 3;
    s.StepDiCorrezioneMinimoPct = 50;
    s.MassimaCorrezioneMinimoUs = 500;
    s.DisabilitaCentraggioCompensazione = 1;
    s.MediaPressSohOffset = 50;
    s.MediaRpmSohOffset = 100;
    return s;
}
