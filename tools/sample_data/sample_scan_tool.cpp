/*
 * Builds the text files of the scan tool in memory. The PID dictionary, the trouble-code list and
 * the information types are collected as lines and pass through crlfFile, which gives them their
 * line ends and encoding. Plain numeric PIDs are rows of a table that numberEntry expands into
 * sections, while PIDs with named states or a trouble code are written out by hand. The report
 * template is returned as finished bytes and takes neither step.
 */
#include "sample_scan_tool.h"

#include "base/line_reader.h"

#include <QStringList>

namespace sample_data {

namespace {

// Puts CR LF between the lines and one after the last, then encodes the whole text. An empty
// string in the list becomes a blank line, which is how the sections are kept apart.
QByteArray crlfFile(const QStringList& lines)
{
    return EncodeAnsiText(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
}

// One numeric dictionary entry. The pointers refer to string literals, so nothing has to be freed.
// Only the German name may hold umlauts: it is read as UTF-8, the other texts as Latin-1.
struct NumberPid {
    const char* header;
    int pid;
    const char* en;
    const char* de;
    const char* mask;
    const char* function;
    const char* metric;
};

QStringList numberEntry(const NumberPid& p)
{
    // The PID is written as two upper-case hex digits, so 0x0C becomes PID=&H0C. The closing empty
    // string is the blank line after the section.
    return {QStringLiteral("[%1]").arg(QLatin1String(p.header)),
            QStringLiteral("NOME_EN=") + QLatin1String(p.en),
            QStringLiteral("NOME_DE=") + QString::fromUtf8(p.de),
            QStringLiteral("PID=&H") + QStringLiteral("%1").arg(p.pid, 2, 16, QLatin1Char('0')).toUpper(),
            QStringLiteral("MASK=") + QLatin1String(p.mask),
            QStringLiteral("FNCT=") + QLatin1String(p.function),
            QStringLiteral("METRIC=") + QLatin1String(p.metric),
            QString()};
}

} // namespace

QByteArray samplePidDictionary()
{
    // English has number 0 and German 1; the paired POS_ texts further down follow the same order,
    // English first.
    QStringList lines {"_____VERSIONE", "1.0", "________English=0=EN", "________Deutsch=1=DE", ""};
    // The mask takes the top bit of the first data byte, and the DTC count below takes the other
    // seven. A first byte of 0x83 therefore means MIL on and 3 codes. STATO_1 has no condition and
    // belongs to the text for MIL off.
    lines += {"[PID01_MIL]", "NOME_EN=MIL", "NOME_DE=MIL", "PID=1", "MASK=0x80000000", "FNCT=RAP_BIT,0,1",
              "STATO_0=A & 1 A == 1", "STATO_1=", "POS_0=MIL on", "POS_0=MIL an", "POS_1=MIL off", "POS_1=MIL aus",
              "METRIC=,_#_", ""};
    lines += numberEntry({"PID01_DTC", 0x01, "DTC count", "Anzahl DTC", "0x7F000000", "RAP_INT,0,1", ",_#_"});
    lines += {"[PID02]", "NOME_EN=DTC of the freeze frame", "NOME_DE=DTC des Standbilds", "PID=2", "MASK=0xFFFF0000",
              "FNCT=RAP_DTC,0,1", "METRIC=,_#_", ""};
    // Five states test one bit each of the first data byte, with the values 1, 2, 4, 8 and 16. The
    // sixth has no condition and a dash as its text. Each STATO_ number needs its two POS_ lines
    // with the same number.
    lines += {"[PID03]", "NOME_EN=Fuel system status", "NOME_DE=Kraftstoffsystem", "PID=3", "MASK=0xFF000000",
              "FNCT=RAP_BIT,0,1", "STATO_0=A & 1 A == 1", "STATO_1=A & 2 A == 2", "STATO_2=A & 4 A == 4",
              "STATO_3=A & 8 A == 8", "STATO_4=A & 16 A == 16", "STATO_5=",
              "POS_0=Open loop", "POS_0=Offener Regelkreis", "POS_1=Closed loop", "POS_1=Geschlossener Regelkreis",
              "POS_2=Open loop, driving", "POS_2=Offen, Fahrbedingung", "POS_3=Open loop, fault",
              "POS_3=Offen, Fehler", "POS_4=Closed loop, fault", "POS_4=Geschlossen, Fehler", "POS_5=-", "POS_5=-",
              "METRIC=,_#_", ""};
    // The mask picks the data bytes, and the function gives an offset and a factor that follow the
    // OBD scaling. Coolant temperature with -40 and 1 turns a raw 130 into 90 °C; engine speed
    // with 0 and 1/4 turns 3200 into 800 rpm; a fuel trim with -100 and 100/128 turns 128 into 0
    // %. PIDs 0x14 and 0x15 have two rows each because their first byte is the voltage and their
    // second the trim, so the header, not the PID, tells the rows apart.
    const NumberPid numbers[] = {
        {"PID04", 0x04, "Calculated load", "Berechnete Last", "0xFF000000", "RAP_SNG,0,100/255", ",0_%_"},
        {"PID05", 0x05, "Coolant temperature", "Kühlmitteltemperatur", "0xFF000000", "RAP_INT,-40,1", ",_C_"},
        {"PID06", 0x06, "Short term fuel trim 1", "Kurzzeit-Trimm 1", "0xFF000000", "RAP_SNG,-100,100/128", ",0_%_"},
        {"PID07", 0x07, "Long term fuel trim 1", "Langzeit-Trimm 1", "0xFF000000", "RAP_SNG,-100,100/128", ",0_%_"},
        {"PID08", 0x08, "Short term fuel trim 2", "Kurzzeit-Trimm 2", "0xFF000000", "RAP_SNG,-100,100/128", ",0_%_"},
        {"PID09", 0x09, "Long term fuel trim 2", "Langzeit-Trimm 2", "0xFF000000", "RAP_SNG,-100,100/128", ",0_%_"},
        {"PID0B", 0x0B, "Manifold pressure", "Saugrohrdruck", "0xFF000000", "RAP_INT,0,1", ",_kPa_"},
        {"PID0C", 0x0C, "Engine speed", "Motordrehzahl", "0xFFFF0000", "RAP_SNG,0,1/4", ",_rpm_"},
        {"PID0D", 0x0D, "Vehicle speed", "Geschwindigkeit", "0xFF000000", "RAP_INT,0,1", ",_km/h_"},
        {"PID0E", 0x0E, "Timing advance", "Zündzeitpunkt", "0xFF000000", "RAP_SNG,-64,1/2", ",0_deg_"},
        {"PID0F", 0x0F, "Intake air temperature", "Ansauglufttemperatur", "0xFF000000", "RAP_INT,-40,1", ",_C_"},
        {"PID10", 0x10, "Air flow rate", "Luftmasse", "0xFFFF0000", "RAP_SNG,0,1/100", ",00_g/s_"},
        {"PID11", 0x11, "Throttle position", "Drosselklappe", "0xFF000000", "RAP_SNG,0,100/255", ",0_%_"},
        {"PID14_V", 0x14, "O2 sensor 1 voltage", "Lambdasonde 1 Spannung", "0xFF000000", "RAP_SNG,0,1/200", ",000_V_"},
        {"PID14_T", 0x14, "O2 sensor 1 trim", "Lambdasonde 1 Trimm", "0x00FF0000", "RAP_SNG,-100,100/128", ",0_%_"},
        {"PID15_V", 0x15, "O2 sensor 2 voltage", "Lambdasonde 2 Spannung", "0xFF000000", "RAP_SNG,0,1/200", ",000_V_"},
        {"PID15_T", 0x15, "O2 sensor 2 trim", "Lambdasonde 2 Trimm", "0x00FF0000", "RAP_SNG,-100,100/128", ",0_%_"},
        {"PID1C", 0x1C, "OBD standard", "OBD-Norm", "0xFF000000", "RAP_INT,0,1", ",_#_"},
        {"PID21", 0x21, "Distance with MIL on", "Strecke mit MIL", "0xFFFF0000", "RAP_INT,0,1", ",_km_"},
        {"PID31", 0x31, "Distance since codes cleared", "Strecke seit Löschen", "0xFFFF0000", "RAP_INT,0,1", ",_km_"},
        {"PID33", 0x33, "Barometric pressure", "Luftdruck", "0xFF000000", "RAP_INT,0,1", ",_kPa_"},
        {"PID42", 0x42, "Control module voltage", "Steuergerätespannung", "0xFFFF0000", "RAP_SNG,0,1/1000", ",00_V_"},
        {"PID46", 0x46, "Ambient air temperature", "Umgebungstemperatur", "0xFF000000", "RAP_INT,-40,1", ",_C_"},
    };
    for (const NumberPid& p : numbers)
        lines += numberEntry(p);
    return crlfFile(lines);
}

QByteArray sampleDtcDescriptions()
{
    // Full codes are mixed with patterns in which X stands in for digits, from the narrow P030X
    // over P0XXX to PXXXX. P0300 thus has a line of its own besides the patterns that cover it.
    // The P0562 text contains < and &, which have a meaning of their own in HTML.
    return crlfFile({"; Trouble code descriptions, one code a line",
                     "P0100 Mass or volume air flow circuit",
                     "P0133 O2 sensor circuit slow response (bank 1 sensor 1)",
                     "P0171 System too lean (bank 1)",
                     "P0172 System too rich (bank 1)",
                     "P0300 Random/multiple cylinder misfire detected",
                     "P030X Cylinder misfire detected",
                     "P0420 Catalyst system efficiency below threshold (bank 1)",
                     "P0562 System voltage < 11 V & falling",
                     "U0100 Lost communication with ECM/PCM",
                     "P0XXX Generic powertrain code",
                     "P1XXX Manufacturer powertrain code",
                     "PXXXX Powertrain code",
                     "CXXXX Chassis code",
                     "BXXXX Body code",
                     "UXXXX Network code"});
}

QByteArray sampleInfoTypes()
{
    // The position decides the number: row 0 becomes INFO1 with INFOTYPE=1. The rows must stay in
    // the order of the OBD information types, where 2 is the VIN, 4 the calibration ID and 6 the
    // CVN.
    const char* names[][2] = {{"VIN message count", "Anzahl FIN-Nachrichten"},
                              {"VIN", "FIN"},
                              {"CALID count", "Anzahl CALID"},
                              {"Calibration ID (CALID)", "Kalibrierungskennung (CALID)"},
                              {"CVN count", "Anzahl CVN"},
                              {"Calibration verification number (CVN)", "Kalibrierungsprüfnummer (CVN)"}};
    QStringList lines;
    // The bound has to equal the number of rows above; a larger one would read past the table.
    for (int i = 0; i < 6; ++i) {
        lines << QStringLiteral("[INFO%1]").arg(i + 1) << QStringLiteral("INFOTYPE=%1").arg(i + 1)
              << QStringLiteral("NOME_EN=") + QLatin1String(names[i][0])
              << QStringLiteral("NOME_DE=") + QString::fromUtf8(names[i][1]) << QString();
    }
    return crlfFile(lines);
}

QByteArray sampleScanTemplate()
{
    // The text is pure ASCII, so it agrees with the declared utf-8 without any conversion. The
    // three tab_ marks are HTML comments, which a browser does not display. The first stands in a
    // paragraph, the other two inside one table, so what takes their place there has to be table
    // rows.
    return QByteArray("<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>Scan report</title>\r\n"
                      "<style>body{font-family:Arial,sans-serif;margin:16px}table{border-collapse:collapse}"
                      "th,td{border:1px solid #808080;padding:3px 8px;text-align:left}th{background:#ECE9D8}</style>\r\n"
                      "</head>\r\n<body>\r\n<p><!--tab_C0--></p>\r\n<table><!--tab_C1--><!--tab_C2--></table>\r\n"
                      "</body>\r\n</html>\r\n");
}

} // namespace sample_data
