// Times the XML reader on the shapes that once made it quadratic: a 4 MB text split into many
// CDATA sections, and one element with 100 000 attributes (refused before Qt's reader, which
// compares each attribute of a tag with every earlier one, spends minutes on it). Each figure is
// printed next to Qt's stream reader alone on the same content, and the run fails when ours takes
// more than a bounded multiple of that reference plus a small constant.
//
// Usage: bench_xml [SCALE]   (SCALE multiplies the input sizes; default 1)

#include "platform/Exceptions.h"
#include "xmlser/XmlDocument.h"
#include "xmlser/XmlNode.h"

#include <QCoreApplication>
#include <QXmlStreamReader>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;
using XmlSerialization::XmlDocument;

// Our reader builds a tree Qt's reader does not; more than this factor over the reference (and
// the constant below) means the work no longer grows with the input alone.
constexpr double kBoundFactor = 25.0;
constexpr double kBoundConstantSeconds = 0.25;

double seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

double qtReaderSeconds(const QByteArray& text, qint64& tokens)
{
    const auto start = Clock::now();
    QXmlStreamReader reader(text);
    tokens = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement())
            tokens += reader.attributes().size();
        ++tokens;
    }
    return seconds(Clock::now() - start);
}

// Times our reader on text and Qt's reader alone on reference (the same content in a shape Qt
// reads in linear time); what check returns, or the refusal, is printed below the figures.
bool measure(const char* what, const QByteArray& text, const QByteArray& reference,
             const std::function<QString(const XmlDocument&)>& check)
{
    qint64 tokens = 0;
    const double referenceSeconds = qtReaderSeconds(reference, tokens);
    QString outcome;
    const auto start = Clock::now();
    try {
        const auto document = XmlDocument::parse(text);
        outcome = check(*document);
    } catch (const RuntimeException& e) {
        outcome = QStringLiteral("refused: ") + e.message();
    }
    const double ours = seconds(Clock::now() - start);
    const double bound = kBoundFactor * referenceSeconds + kBoundConstantSeconds;
    const bool within = ours <= bound;
    std::printf("%-34s %7.1f KB  XmlDocument::parse %7.3f s  QXmlStreamReader alone %7.3f s (%lld tokens)"
                "  bound %.3f s %s\n    [%s]\n",
                what, text.size() / 1024.0, ours, referenceSeconds, static_cast<long long>(tokens), bound,
                within ? "ok" : "EXCEEDED", qPrintable(outcome));
    return within;
}

QByteArray numberedAttributes(qsizetype count)
{
    QByteArray attributes;
    for (qsizetype i = 0; i < count; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
    return attributes;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int scale = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;

    // 3.2 MB of text in 400 000 sections of 8 characters (7.8 MB of XML).
    const int sections = 400'000 * scale;
    QByteArray cdata = "<SkelvanePreferences><logViewFontName>";
    cdata.reserve(sections * 20 + 100);
    for (int i = 0; i < sections; ++i)
        cdata += "<![CDATA[abcdefgh]]>";
    cdata += "</logViewFontName></SkelvanePreferences>";
    bool ok = measure("text in many CDATA sections", cdata, cdata, [](const XmlDocument& document) {
        return QString::number(document.DocumentElement()->Child(0)->FirstChild()->Value().size()) +
               QStringLiteral(" characters read");
    });

    // The reference reads the same attributes one per element.
    const int attributes = 100'000 * scale;
    const QByteArray crowded = "<SkelvanePreferences" + numberedAttributes(attributes) + "/>";
    QByteArray spread = "<SkelvanePreferences>";
    for (int i = 0; i < attributes; ++i)
        spread += "<e a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"/>";
    spread += "</SkelvanePreferences>";
    ok = measure("one element with many attributes", crowded, spread,
                 [](const XmlDocument&) { return QStringLiteral("read"); }) &&
         ok;

    // Elements with the most attributes allowed, each then found by name ignoring case.
    const qsizetype most = XmlDocument::kMaxAttributes;
    const QByteArray element = "<e" + numberedAttributes(most) + "/>";
    QByteArray full = "<SkelvanePreferences>";
    for (int i = 0; i < 100 * scale; ++i)
        full += element;
    full += "</SkelvanePreferences>";
    ok = measure("elements with the most attributes", full, full,
                 [most](const XmlDocument& document) {
                     const XmlSerialization::XmlNode* root = document.DocumentElement();
                     const XmlSerialization::XmlNode* last = root->Child(root->ChildCount() - 1);
                     qint64 sum = 0;
                     for (qsizetype i = 0; i < most; ++i)
                         sum += last->GetAttribute(QStringLiteral("A%1").arg(i)).toLongLong();
                     return QStringLiteral("attribute sum %1").arg(sum);
                 }) &&
         ok;
    return ok ? 0 : 1;
}
