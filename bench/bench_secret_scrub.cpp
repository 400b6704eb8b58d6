// What scrubClientErrorText costs on the lines a hostile or careless text
// can make, against prose of the same length scrubbed side by side in the
// same run (words, a colon and an "=" that name nothing secret). The shapes:
//   x=        "x=" over and over: a name and a separator every two characters
//   random    random characters of the ones the rules turn on (quotes,
//             backslashes, tags, separators, "%", digits, letters, lone
//             surrogates)
//   log       error lines with every notation a secret is written in
//   nested    values that end with names, strings that are names, schemes
//             inside values (what is read again)
// at two lengths, eight times apart. Prints the best of a few rounds in ms
// per 100,000 characters, the ratio to prose, and how the cost per
// character grows from the shorter line to the longer (1 is linear). Times
// are the scrubbing thread's processor time.
//   bench_secret_scrub [ROUNDS]
#include "core/utils/secret_scrub.h"

#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <time.h>

namespace {

double threadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Least time of `rounds` scrubs of `text`, in ms per 100,000 characters.
double costPer100k(int rounds, const QString &text) {
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        const double start = threadMs();
        (void)vel::scrubClientErrorText(text);
        best = std::min(best, threadMs() - start);
    }
    return best * 100000.0 / double(text.size());
}

QString repeated(const QString &unit, qsizetype length) {
    return unit.repeated(length / unit.size() + 1).left(length);
}

QString randomLine(qsizetype length) {
    const QString alphabet = QStringLiteral("\"'\\<>&=: {}/%[],01ax\n") + QChar(0xD800) + QChar(0xDC00);
    QRandomGenerator random(20261218);
    QString text;
    text.reserve(length);
    while (text.size() < length) text += alphabet[random.bounded(alphabet.size())];
    return text;
}

const char *const kLog =
    "GET https://cdn.example/a.m4a?sig=abc&exp=1 failed: 403 {\"code\":\"FORBIDDEN\",\"access_token\":\"at-Zm9vYmFy"
    "YmF6cXV4cXV1eA\",\"pin\":1234} Authorization: Bearer ab.c-d Cookie: sid=s1; theme=dark\n"
    "POST /token grant_type=authorization_code&code=4/0Ab-x&code_verifier=V3r_1f <password>p</password> "
    "Authorization: Digest username=\"bob\", response=\"6629fae4\" body: \"{\\\"refresh_token\\\":\\\"r\\\"}\"\n";
const char *const kNested = "pin:pwd = x Digest a=\"pin\":1 otp: \"access_token\":\"v\" pass=x/Bearer y "
                            "Authorization:,Bearer z \"pin\":1pin\":\"w\" ";

QString prose(qsizetype length) {
    return repeated(QStringLiteral("the quick brown fox: jumps over=the lazy dog, "), length);
}

} // namespace

int main(int argc, char **argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    constexpr qsizetype kShort = 100000, kLong = 8 * kShort;
    struct Shape {
        const char *name;
        QString (*make)(qsizetype);
    };
    const Shape shapes[] = {
        {"prose", prose},
        {"x=", [](qsizetype n) { return repeated(QStringLiteral("x="), n); }},
        {"random", randomLine},
        {"log", [](qsizetype n) { return repeated(QString::fromUtf8(kLog), n); }},
        {"nested", [](qsizetype n) { return repeated(QString::fromUtf8(kNested), n); }},
    };
    std::printf("%-8s %22s %22s %8s   (ms per 100,000 characters; ratio to prose)\n", "shape", "100,000 characters",
                "800,000 characters", "growth");
    for (const Shape &shape : shapes) {
        const QString shorter = shape.make(kShort), longer = shape.make(kLong);
        const double proseShort = costPer100k(rounds, prose(kShort)), ours = costPer100k(rounds, shorter);
        const double proseLong = costPer100k(rounds, prose(kLong)), oursLong = costPer100k(rounds, longer);
        std::printf("%-8s %10.2f  ratio %5.2f %10.2f  ratio %5.2f %8.2f\n", shape.name, ours, ours / proseShort, oursLong,
                    oursLong / proseLong, oursLong / ours);
    }
    return 0;
}
