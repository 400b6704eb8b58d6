// What json::parse costs on the shapes a hostile or careless answer can take,
// against a baseline parsed side by side in the same run: a flat list of as
// many values in about as many bytes (["k000001",1,…]), which every parser
// reads in time proportional to its length. The shapes:
//   keys      one object of distinct keys ({"k000001":1,…})
//   nested    a large first member under 200 levels of objects that each
//             hold 31 more members after it
//   records   a list of catalog records (what answers really hold)
// at the sizes that matter: 64 KiB, just under the size parsed on the
// interface thread (ApiClient::kWorkerDecodeBytes), 1 MiB, and the default answer
// limit (ApiClient::kDefaultMaxAnswerBytes). Prints the best of a few rounds
// of each, the ratio to the baseline, and the bare library's parse (sorted
// keys, no limits) of the same text for scale. Times are the parsing
// thread's processor time.
//   bench_json [ROUNDS]
#include "core/network/api_client.h"
#include "core/utils/json.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <time.h>

namespace {

// This thread's processor time in milliseconds: what a parse costs the
// thread it runs on, whatever else the machine is doing.
double threadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Least time of `rounds` calls, in milliseconds.
double bestMs(int rounds, const std::function<void()> &run) {
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        const double start = threadMs();
        run();
        best = std::min(best, threadMs() - start);
    }
    return best;
}

std::string numbered(std::size_t i) {
    char name[16];
    std::snprintf(name, sizeof name, "k%07zu", i);
    return name;
}

// {"k0000001":1,…} up to `bytes`.
std::string keys(std::size_t bytes) {
    std::string out = "{";
    for (std::size_t i = 0; out.size() + 16 < bytes; ++i) {
        if (i > 0) out += ',';
        out += '"' + numbered(i) + "\":" + std::to_string(i % 10);
    }
    return out + '}';
}

// ["k0000001",1,…] up to `bytes`: as many values as keys() holds, one fewer
// byte each.
std::string baseline(std::size_t bytes) {
    std::string out = "[";
    for (std::size_t i = 0; out.size() + 16 < bytes; ++i) {
        if (i > 0) out += ',';
        out += '"' + numbered(i) + "\"," + std::to_string(i % 10);
    }
    return out + ']';
}

// {"a":{"a":…{"big":[…]}…,"b1":0,…,"b31":0},"b1":0,…} up to about `bytes`.
std::string nested(std::size_t bytes) {
    constexpr int kLevels = 200;
    std::string tail;
    for (int b = 1; b <= 31; ++b) tail += ",\"b" + std::to_string(b) + "\":0";
    const std::size_t frame = 5 + tail.size() + 1;
    std::string big = "{\"big\":[";
    for (std::size_t i = 0; big.size() + kLevels * frame + 16 < bytes; ++i) {
        if (i > 0) big += ',';
        big += '"' + numbered(i) + '"';
    }
    big += "]}";
    std::string out;
    for (int l = 0; l < kLevels; ++l) out += "{\"a\":";
    out += big;
    for (int l = 0; l < kLevels; ++l) out += tail + '}';
    return out;
}

std::string records(std::size_t bytes) {
    std::string out = "[";
    for (std::size_t i = 0; out.size() + 400 < bytes; ++i) {
        if (i > 0) out += ',';
        const std::string id = "m" + std::to_string(i);
        out += R"({"id":")" + id + R"(","title":"Midnight Circuit )" + std::to_string(i) +
               R"(","kind":"movie","artwork_url":"https://cdn.example/a/)" + id +
               R"(.jpg","duration_ms":5400000,"year":2021,"genres":["drama","sci-fi"],"rating":7.8})";
    }
    return out + ']';
}

void measure(const char *shape, const std::string &text, int rounds) {
    const std::string plain = baseline(text.size());
    std::size_t size = 0;
    bool refused = false;
    const double ours = bestMs(rounds, [&] {
        try {
            const vel::Json doc = vel::json::parse(text);
            size = doc.size();
        } catch (const vel::JsonError &) {
            refused = true;
        }
    });
    const double base = bestMs(rounds, [&] { (void)vel::json::parse(plain); });
    const double bare = bestMs(rounds, [&] {
        const nlohmann::json doc = nlohmann::json::parse(text);
        (void)doc;
    });
    std::printf("%-8s %9zu bytes %9.2f ms  baseline %8.2f ms  ratio %6.2f  library %8.2f ms  %s\n", shape,
                text.size(), ours, base, ours / base, bare, refused ? "refused" : ("parsed, " + std::to_string(size) + " top-level members").c_str());
}

} // namespace

int main(int argc, char **argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::size_t sizes[] = {std::size_t(64) << 10, std::size_t(vel::ApiClient::kWorkerDecodeBytes) - 1, std::size_t(1) << 20,
                                 std::size_t(vel::ApiClient::kDefaultMaxAnswerBytes)};
    for (const std::size_t bytes : sizes) {
        measure("keys", keys(bytes), rounds);
        measure("nested", nested(bytes), rounds);
        measure("records", records(bytes), rounds);
    }
    return 0;
}
