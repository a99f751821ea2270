// The typed commands' parser: what it takes, how it types it, and what it says about the rest.
#include "core/commands.h"

#include <QVariant>

#include <gtest/gtest.h>

using namespace zuv;

namespace {

QVariant s(const char *text) {
    return QString::fromUtf8(text);
}

std::string show(const QVariantList &list) {
    QStringList parts;
    for (const QVariant &value : list)
        parts << QStringLiteral("%1:%2").arg(QString::fromLatin1(value.typeName()),
                                             value.toString());
    return parts.join(u' ').toStdString();
}

TEST(TypedCommands, GoodArgumentsAreTypedAndDefaultsFilledIn) {
    struct Case {
        QVariantList words;
        const char *verb;
        QVariantList arguments;
    };
    const Case cases[] = {
        {{s("loadfile"), s("/x.mkv")}, "", {s("/x.mkv"), s("replace")}},
        {{s("loadfile"), s("mmsh://10.0.0.5:2032/"), s("append")},
         "",
         {s("mmsh://10.0.0.5:2032/"), s("append")}},
        {{s("seek"), 5}, "", {5.0, s("relative"), s("keep")}},
        {{s("seek"), s(" -2.5 "), s("absolute"), s("play")}, "", {-2.5, s("absolute"), s("play")}},
        {{s("seek"), qlonglong(90)}, "", {90.0, s("relative"), s("keep")}},
        {{s("volume"), s("set"), 50}, "set", {50.0, QString()}},
        {{s("volume"), s("add"), s("-1.5"), s("tv")}, "add", {-1.5, s("tv")}},
        {{s("mute")}, "", {s("toggle")}},
        {{s("mute"), true}, "", {s("on")}},
        {{s("mute"), s("OFF")}, "", {s("off")}},
        {{s("play")}, "", {}},
        {{s("channel"), s("set"), s("ZUV One")}, "set", {s("ZUV One")}},
        {{s("channel"), s("step"), s("+1")}, "step", {1}},
        {{s("channel"), s("step"), -1}, "step", {-1}},
        {{s("channel"), s("number"), 7.0}, "number", {7}},
        {{s("channel"), s("number"), s("73")}, "number", {73}},
        {{s("mode"), s("bcast/prev")}, "", {s("bcast/prev")}},
        {{s("broadcast"), s("file"), s("/x.mkv")}, "file", {s("/x.mkv")}},
        {{s("broadcast"), s("desktop")}, "desktop", {}},
        // An option by its name or by its menu entry; the name is what comes out.
        {{s("option"), s("repeat"), s("yes")}, "", {s("repeat"), s("on")}},
        {{s("option"), s("SilentChannelChange1"), false}, "", {s("enhanced-audio"), s("off")}},
        {{s("menu"), s("Play1")}, "", {s("Play1")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(show(c.words));
        QString error;
        const std::optional<ParsedCommand> parsed = parseCommand(c.words, &error);
        ASSERT_TRUE(parsed) << error.toStdString();
        EXPECT_EQ(parsed->name, c.words.first().toString());
        EXPECT_EQ(parsed->verb, QString::fromLatin1(c.verb));
        EXPECT_EQ(parsed->arguments, c.arguments) << show(parsed->arguments);
        for (qsizetype i = 0; i < c.arguments.size(); ++i)
            EXPECT_EQ(parsed->arguments.at(i).typeId(), c.arguments.at(i).typeId()) << i;
    }
}

TEST(TypedCommands, BadArgumentsAreNamedWithTheUsage) {
    struct Case {
        QVariantList words;
        const char *error;
    };
    const Case cases[] = {
        {{}, "empty command"},
        {{5}, "the command name must be a text, not 5"},
        {{s("frobnicate")}, "unknown command \"frobnicate\""},
        {{s("seek")},
         "seek: missing SECONDS (usage: seek SECONDS [relative|absolute] [keep|play])"},
        {{s("seek"), s("abc")}, "seek: SECONDS must be a number, not \"abc\""},
        {{s("seek"), s("inf")}, "seek: SECONDS must be a number, not \"inf\""},
        {{s("seek"), true}, "seek: SECONDS must be a number, not true"},
        {{s("seek"), 5, s("sideways")}, "seek: expected relative, absolute; not \"sideways\""},
        {{s("seek"), 5, s("relative"), s("keep"), s("more")}, "seek: too many arguments"},
        {{s("volume")},
         "volume: expected set, add; not nothing (usage: volume set N [file|tv]; "
         "volume add N [file|tv])"},
        {{s("volume"), s("louder"), 5}, "volume: expected set, add; not \"louder\""},
        {{s("volume"), s("set")}, "volume set: missing N (usage: volume set N [file|tv])"},
        {{s("volume"), s("set"), 5, s("speaker")}, "volume set: expected file, tv"},
        {{s("mute"), 1}, "mute: expected on, off or toggle; not 1"},
        {{s("play"), s("now")}, "play: too many arguments"},
        {{s("channel"), s("step"), 2}, "channel step: the step must be +1 or -1, not 2"},
        {{s("channel"), s("step"), 0}, "channel step: the step must be +1 or -1, not 0"},
        {{s("channel"), s("number"), 1.5}, "channel number: N must be a whole number, not 1.5"},
        {{s("channel"), s("number"), s("seven")}, "channel number: N must be a whole number"},
        {{s("channel"), s("set"), s("")}, "channel set: NAME must be a non-empty text, not \"\""},
        {{s("channel"), s("set"), 5}, "channel set: NAME must be a non-empty text, not 5"},
        {{s("mode"), s("radio")}, "mode: expected normal, custom, tv, fm, bcast/prev"},
        {{s("broadcast"), s("file")}, "broadcast file: missing PATH"},
        {{s("broadcast"), s("tv"), s("/x.mkv")}, "broadcast tv: too many arguments"},
        {{s("option"), s("loudness"), s("on")}, "option: no option \"loudness\" (options: repeat"},
        {{s("option"), s("repeat"), s("maybe")}, "option: expected on, off or toggle"},
        {{s("loadfile"), QVariant::fromValue(nullptr)},
         "loadfile: PATH|URL must be a non-empty text, not null"},
        {{s("loadfile"), QVariant(QVariantList{s("/x")})},
         "loadfile: PATH|URL must be a non-empty text, not a list or an object"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(show(c.words));
        QString error;
        EXPECT_FALSE(parseCommand(c.words, &error));
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error))) << error.toStdString();
    }
}

} // namespace
