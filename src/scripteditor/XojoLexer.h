#pragma once

#include "scripteditor/XojoLineLexer.h"

#include <QHash>
#include <Qsci/qscilexercustom.h>
#include <array>
#include <vector>

// The "xojo" lexer of the code editor: colours XojoScript and sets the fold levels, line by line,
// on the editor's bytes. It styles only what the editor asks for (the lines in view and the one
// above them), so the cost of a keystroke does not grow with the script.
class XojoLexer : public QsciLexerCustom
{
    Q_OBJECT
public:
    static inline const QString kName = QStringLiteral("xojo");

    explicit XojoLexer(QObject* parent = nullptr);

    const char* language() const override { return "Xojo"; }
    QString description(int style) const override;
    const char* keywords(int set) const override;
    void styleText(int start, int end) override;

    void setKeywordSet(int set, const QString& words);
    QString keywordSet(int set) const { return mLines.keywords(set); }
    // "fold", "fold.compact", "fold.comment" and "fold.preprocessor": "1" on, anything else off.
    void setFoldProperty(const QString& name, const QString& value);
    QString foldProperty(const QString& name) const { return mProperties.value(name); }
    const XojoFoldOptions& foldOptions() const { return mOptions; }

private:
    void restyleAll();

    XojoLineLexer mLines;
    QHash<QString, QString> mProperties;
    XojoFoldOptions mOptions;
    std::array<QByteArray, XojoLineLexer::kKeywordSets> mKeywordBytes;
    std::vector<unsigned char> mStyles;
};
