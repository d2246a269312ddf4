/*
 * Turns a fixed table of calibration settings into the text of a settings file. The table is
 * compiled in and the one public function walks it from top to bottom, so the order of the rows is
 * the order of the lines. It reads no input and keeps no state between calls, so the result is the
 * same bytes each time.
 */
#include "sample_calibration.h"

namespace sample_data {

namespace {

// The key goes into the file byte for byte, so correcting its spelling in the table would change
// the key in the file.
struct Setting {
    const char* key;
    int lpg;
    int cng;
};

// Whole numbers only, so the file reads alike in every locale.
constexpr Setting kSettings[] = {
    {"TEMP taratura", 50, 45},
    {"Rpm minimi", 500, 500},
    {"Attesa minimo ms", 5000, 5000},
    {"Num Campioni minimo", 20, 20},
    {"Freq Campioni minimo ms", 100, 100},
    {"Attiva tutti i Cil", 0, 0},
    {"PassaABenzinaQuandoTariIlMinimo", 0, 0},
    {"Rpm Massimo", 2500, 2500},
    {"DeltaVisualizzazioneRPMMax", 200, 200},
    {"Attesa massimo ms", 3000, 3000},
    {"Num Campioni massimo", 20, 20},
    {"Freq Campioni massimo ms", 100, 100},
    {"Prima attesa ms", 3000, 3000},
    {"Attesa corr inj ms", 2000, 2000},
    {"Num Campioni corr inj", 10, 10},
    {"Freq Campioni corr inj ms", 100, 100},
    {"Cicli in tolleranza inj", 3, 3},
    {"Max cicli non in tolleranza inj", 15, 15},
    {"Tolleranza in correzione inj %", 3, 3},
    {"Step di Correzione inj %", 50, 50},
    {"Massima correzione inj us", 500, 500},
    {"Rpm ritorno minimo", 1200, 1200},
    {"Attesa ritorno minimo ms", 3000, 3000},
    {"Attesa corr minimo ms", 2000, 2000},
    {"Num Campioni corr minimo", 10, 10},
    {"Freq Campioni corr minimo ms", 100, 100},
    {"Cicli in tolleranza minimo", 3, 3},
    {"Max cicli non in tolleranza minimo", 15, 15},
    {"Max cicli sotto tollorenza non in tolleranza", 5, 5},
    {"Tolleranza in correzine minimo %", 5, 5},
    {"Step di Correzione minimo %", 50, 50},
    {"Massima correzione minimo us", 500, 500},
    {"Massima Correzione us", 800, 800},
    {"Minima correzione us", 50, 50},
    {"Soglia Rilascio %", 10, 10},
    {"Soglia Secondo Set %", 20, 20},
    {"Soglia Terzo Set %", 30, 30},
    {"Smagrimento Terzo Set %", 0, 0},
    {"Smagrimento Rilascio %", 0, 0},
    {"Disabilita Centraggio Compensazione", 1, 1},
    {"MediaPress_Soh_Offset", 50, 50},
    {"MediaRpm_Soh_Offset", 100, 100},
};

} // namespace

QByteArray sampleCalibrationSettingsFile()
{
    QByteArray file;
    // The LPG value comes before the CNG one: the first row becomes "TEMP taratura=50=45". Since
    // '=' separates the columns, a key containing one would add a column.
    for (const Setting& s : kSettings)
        file += QByteArray(s.key) + '=' + QByteArray::number(s.lpg) + '=' + QByteArray::number(s.cng) + "\r\n";
    return file;
}

} // namespace sample_data
