/*
 * Command-line tool that converts one file to the scrambled form, or back with --decode. main
 * checks the arguments, reads the whole input, converts it in memory and writes the result only
 * after the conversion succeeded. A failed step prints one message through fail and ends with exit
 * code 1.
 */
#include "scramble_writer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <optional>

// Writes a plain data file in the program's scrambled form, or back.
namespace {

// Returns the exit code, so that main can report and leave in one statement.
int fail(const QString& text)
{
    QTextStream(stderr) << "torvin_scramble: " << text << Qt::endl;
    return 1;
}

// An empty file gives empty content, while a file that cannot be opened gives no value. Without
// text mode the line ends arrive unchanged.
std::optional<QByteArray> readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

bool writeWhole(const QString& path, const QByteArray& content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result needs no check here: QSaveFile remembers a write error and commit then returns
    // false. Until commit succeeds, an existing output file keeps its old content.
    file.write(content);
    return file.commit();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("torvin_scramble"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a plain text data file in the scrambled form."));
    parser.addHelpOption();
    const QCommandLineOption decodeOption(QStringLiteral("decode"), QStringLiteral("Write the plain form of a scrambled file."));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("Seed of the hiding remainders (default 1)."),
                                        QStringLiteral("number"), QStringLiteral("1"));
    parser.addOption(decodeOption);
    parser.addOption(seedOption);
    parser.addPositionalArgument(QStringLiteral("input"), QStringLiteral("File to read."));
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("File to write."));
    // Ends the program itself on --help or an unknown option.
    parser.process(app);

    const QStringList paths = parser.positionalArguments();
    if (paths.size() != 2)
        return fail(QStringLiteral("expected an input and an output file"));
    bool seedOk = false;
    // Checked in both directions, although only encoding uses the seed.
    const uint seed = parser.value(seedOption).toUInt(&seedOk);
    if (!seedOk)
        return fail(QStringLiteral("the seed must be a whole number from 0 to 4294967295"));

    const std::optional<QByteArray> input = readWhole(paths[0]);
    if (!input)
        return fail(QStringLiteral("cannot read %1").arg(paths[0]));

    std::optional<QByteArray> output;
    if (parser.isSet(decodeOption)) {
        // No value means that the input was refused, so nothing is written.
        output = decodeScrambledFile(*input);
        if (!output)
            return fail(QStringLiteral("%1 is not in the scrambled form").arg(paths[0]));
    } else {
        ScrambleWriter writer(seed);
        output = writer.encodeFile(*input);
        if (!output)
            return fail(QStringLiteral("%1 holds a character that cannot be encoded").arg(paths[0]));
    }
    if (!writeWhole(paths[1], *output))
        return fail(QStringLiteral("cannot write %1").arg(paths[1]));
    return 0;
}
