// sound_proof BANK.snd OUT_DIR [NAME[@FROM-TO][/MAXHZ]]...: proof pictures of the sounds of
// a bank, for people to look at after changing a recipe or a score: OUT_DIR/<bank>-<name>.png
// holds the waveform (the first channel above, a second one mirrored below it) over the
// spectrogram (0 to MAXHZ, -90 dB black to 0 dB white), seconds marked along the bottom.
// FROM-TO zooms into a part (seconds); a FROM below 0 counts back from the end, so that
// "@-4-4" shows a loop's seam in the middle. Without names every sound is drawn. A line of
// levels per sound goes to the standard output.
#include "SoundCheck.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

using namespace SoundCheck;

// A To or MaxHz of -1 means not given: Draw then goes to the sound's end and up to half the sample
// rate.
struct TRequest {
    std::string Name;
    double From = 0, To = -1, MaxHz = -1;
};

// Cuts the argument from the back: first the part after "/", then the range after "@", and what is
// left is the name. "Battle@-4-4/5000" gives MaxHz 5000, then From -4 and To 4, then "Battle".
TRequest ParseRequest(const std::string& arg) {
    TRequest r;
    std::string s = arg;
    if (size_t slash = s.find('/'); slash != std::string::npos) {
        r.MaxHz = std::atof(s.c_str() + slash + 1);
        s.resize(slash);
    }
    if (size_t at = s.find('@'); at != std::string::npos) {
        std::string range = s.substr(at + 1);
        s.resize(at);
        // For "-4-4" the search from index 1 finds the dash at 2. With "2" alone there is no dash,
        // the whole text is FROM and To stays -1.
        size_t dash = range.find('-', 1); // a leading "-" is the sign of FROM
        r.From = std::atof(range.substr(0, dash).c_str());
        if (dash != std::string::npos) r.To = std::atof(range.substr(dash + 1).c_str());
    }
    r.Name = s;
    return r;
}

// Black, blue, purple, red, orange, yellow, white.
void Heat(double v, double& r, double& g, double& b) {
    v = std::clamp(v, 0.0, 1.0);
    const double stops[][3] = {{0, 0, 0},   {0.05, 0.05, 0.4}, {0.45, 0.05, 0.55}, {0.85, 0.15, 0.15},
                               {1, 0.55, 0}, {1, 0.95, 0.2},    {1, 1, 1}};
    // Seven colours have six gaps between them. v = 0.75 gives x = 4.5, halfway from orange to
    // yellow, or (1, 0.75, 0.1). At v = 1 the index is held at 5 with f = 1, which is white
    // without reading past the table.
    double x = v * 6;
    int i = std::min(5, int(x));
    double f = x - i;
    r = stops[i][0] + f * (stops[i + 1][0] - stops[i][0]);
    g = stops[i][1] + f * (stops[i + 1][1] - stops[i][1]);
    b = stops[i][2] + f * (stops[i + 1][2] - stops[i][2]);
}

// Needs a sound with at least one channel. A negative From is treated as 0 here, so main turns the
// loop round first and passes a range that starts at 0.
void Draw(const TSound& s, const TRequest& req, const std::string& path) {
    const int width = 1400, waveH = 220, specH = 460, axisH = 26, left = 52;
    const int height = waveH + specH + axisH;
    double rate = s.Format.SamplesPerSec;
    // A To not above the start means the end of the sound, and one past the end is cut to it.
    double from = std::max(0.0, req.From), to = req.To > from ? std::min(req.To, s.Seconds()) : s.Seconds();
    // The spectrum holds nothing above half the sample rate.
    double maxHz = req.MaxHz > 0 ? std::min(req.MaxHz, rate / 2) : rate / 2;
    int plotW = width - left;

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.12);
    cairo_paint(cr);

    // The waveform: for every pixel column the least and greatest sample of its span.
    cairo_set_line_width(cr, 1);
    for (size_t c = 0; c < s.Channels.size() && c < 2; ++c) {
        const std::vector<float>& x = s.Channels[c];
        // One channel is centred at 110 with 106 pixels either way. Two are centred at 55 and 165
        // with 52 each. The lines at -3 dBFS below repeat these sums and must change with them.
        double mid = s.Channels.size() == 1 ? waveH / 2.0 : waveH / 4.0 + c * waveH / 2.0;
        double half = s.Channels.size() == 1 ? waveH / 2.0 - 4 : waveH / 4.0 - 3;
        cairo_set_source_rgb(cr, 0.25, 0.25, 0.3);
        cairo_move_to(cr, left, mid + 0.5);
        cairo_line_to(cr, width, mid + 0.5);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, c == 0 ? 0.45 : 0.95, c == 0 ? 0.85 : 0.6, c == 0 ? 0.95 : 0.35);
        for (int px = 0; px < plotW; ++px) {
            size_t a = size_t((from + (to - from) * px / plotW) * rate);
            // At least one sample per column, so a close zoom, where a column spans less than a
            // sample, leaves no gaps.
            size_t b = std::max(a + 1, size_t((from + (to - from) * (px + 1) / plotW) * rate));
            float lo = 1, hi = -1;
            for (size_t i = a; i < b && i < x.size(); ++i) {
                lo = std::min(lo, x[i]);
                hi = std::max(hi, x[i]);
            }
            // lo and hi start crossed, so a column that found no sample past the sound's end still
            // has lo above hi and is left out.
            if (lo > hi) continue;
            // Pixels count downwards, so the greatest sample gives the upper end. The extra pixel
            // on the lower end keeps silence visible as a thin line.
            cairo_move_to(cr, left + px + 0.5, mid - hi * half);
            cairo_line_to(cr, left + px + 0.5, mid - lo * half + 1);
            cairo_stroke(cr);
        }
    }
    // Lines at -3 dBFS, where the peaks should be.
    cairo_set_source_rgba(cr, 1, 0.3, 0.3, 0.5);
    double g = std::pow(10.0, -3 / 20.0);
    for (size_t c = 0; c < s.Channels.size() && c < 2; ++c) {
        double mid = s.Channels.size() == 1 ? waveH / 2.0 : waveH / 4.0 + c * waveH / 2.0;
        double half = s.Channels.size() == 1 ? waveH / 2.0 - 4 : waveH / 4.0 - 3;
        for (double y : {mid - g * half, mid + g * half}) {
            cairo_move_to(cr, left, y + 0.5);
            cairo_line_to(cr, width, y + 0.5);
        }
    }
    // One stroke draws all the lines gathered in the path above.
    cairo_stroke(cr);

    // The spectrogram of the first channel (of the sum for stereo).
    std::vector<float> mono = s.Channels[0];
    // The mean of the two, so that loud stereo stays within full scale. Parts in opposite phase
    // cancel and don't show.
    if (s.Channels.size() > 1)
        for (size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (s.Channels[0][i] + s.Channels[1][i]);
    // Frames of 4096 samples for high rates and 2048 for the others: at 44100 and at 22050 Hz both
    // last about 93 ms, with rows 10.8 Hz apart.
    int order = rate > 30000 ? 12 : 11;
    // One frame for each pixel column of the plot, so spectrum[x] is drawn at x without any
    // scaling.
    auto spectrum = Spectrogram(mono, rate, from, to, plotW, order);
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, plotW, specH);
    uint8_t* px = cairo_image_surface_get_data(img);
    // Cairo chooses the length of a row in bytes, so rows are found by the stride and not by 4 *
    // plotW.
    int stride = cairo_image_surface_get_stride(img);
    size_t bins = spectrum[0].size();
    for (int y = 0; y < specH; ++y) {
        // Row 0 is the top and stands for maxHz; the bottom row is 0 Hz.
        double hz = maxHz * (specH - 1 - y) / (specH - 1);
        double bin = hz / (rate / 2) * double(bins);
        // The bins that fall on this row, of which the loudest is drawn, so a thin partial isn't
        // lost between rows. At 44100 Hz in full height a row covers about 4.5 bins, and the
        // bottom row takes bins 0 to 5. When zoomed in, neighbouring rows share bins.
        size_t k0 = std::min(bins - 1, size_t(bin)), k1 = std::min(bins - 1, size_t(bin + maxHz / (rate / 2) * bins / specH) + 1);
        for (int x = 0; x < plotW; ++x) {
            float db = -200;
            for (size_t k = k0; k <= k1; ++k) db = std::max(db, spectrum[size_t(x)][k]);
            double r, gg, b;
            // Brings -90 to 0 dB onto 0 to 1, so -45 dB is the middle colour; Heat clamps what
            // lies outside.
            Heat((db + 90) / 90, r, gg, b);
            // RGB24 keeps a pixel in a 32-bit word with red above green above blue, and the top
            // byte unused.
            uint32_t v = (uint32_t(r * 255) << 16) | (uint32_t(gg * 255) << 8) | uint32_t(b * 255);
            *reinterpret_cast<uint32_t*>(px + y * stride + 4 * x) = v;
        }
    }
    // The pixels were written behind cairo's back, so it must be told before the image serves as a
    // source.
    cairo_surface_mark_dirty(img);
    cairo_set_source_surface(cr, img, left, waveH);
    cairo_paint(cr);
    cairo_surface_destroy(img);

    // Axes: kilohertz on the left, seconds along the bottom, the title in the corner.
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 11);
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    double kstep = maxHz > 8000 ? 2000 : maxHz > 3000 ? 1000 : 500;
    for (double hz = 0; hz <= maxHz; hz += kstep) {
        // The same mapping as the spectrogram's rows, so that a label stands beside its frequency.
        double y = waveH + (specH - 1) * (1 - hz / maxHz);
        char t[32];
        std::snprintf(t, sizeof t, "%.1fk", hz / 1000);
        cairo_move_to(cr, 4, y + 4);
        cairo_show_text(cr, t);
    }
    double span = to - from, tstep = span > 40 ? 5 : span > 8 ? 1 : span > 2 ? 0.25 : 0.1;
    // Starts at the first multiple of tstep inside the range: from 1.3 with a step of 0.25,
    // ceil(5.2) is 6 and the first mark is at 1.5.
    for (double t = std::ceil(from / tstep) * tstep; t <= to; t += tstep) {
        double x = left + (t - from) / span * plotW;
        cairo_move_to(cr, x, waveH + specH);
        cairo_line_to(cr, x, waveH + specH + 6);
        cairo_stroke(cr);
        char label[32];
        // Adding tstep again and again drifts a little; rounding to hundredths hides that.
        std::snprintf(label, sizeof label, "%g", std::round(t * 100) / 100);
        cairo_move_to(cr, x + 2, waveH + specH + 18);
        cairo_show_text(cr, label);
    }
    // Length and levels in the title are those of the whole sound, even when only a part is drawn.
    // A loop turned round has the same peak and RMS.
    TLevels l = Measure(s);
    char title[160];
    std::snprintf(title, sizeof title, "%s  %.2f s  %u Hz x%u  peak %.2f dBFS  rms %.1f dBFS", s.Name.c_str(),
                  s.Seconds(), s.Format.SamplesPerSec, s.Format.Channels, l.PeakDb, l.RmsDb);
    cairo_set_font_size(cr, 13);
    cairo_move_to(cr, left + 6, 16);
    cairo_show_text(cr, title);

    cairo_destroy(cr);
    if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + path);
    cairo_surface_destroy(surface);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: sound_proof BANK.snd OUT_DIR [NAME[@FROM-TO][/MAXHZ]]...\n");
        return 2;
    }
    try {
        std::string bankPath = argv[1], out = argv[2];
        // Without a slash find_last_of gives npos, and adding 1 wraps it to 0, so the whole path
        // is kept. The name then ends at its first dot: "out/Music.snd" becomes "Music".
        std::string bank = bankPath.substr(bankPath.find_last_of('/') + 1);
        bank = bank.substr(0, bank.find('.'));
        std::vector<TSound> sounds = ReadBank(ReadFile(bankPath), bank);
        std::vector<TRequest> requests;
        for (int i = 3; i < argc; ++i) requests.push_back(ParseRequest(argv[i]));
        if (requests.empty())
            for (const TSound& s : sounds) requests.push_back({s.Name});
        // Requests are drawn one after another, so pictures made before an unknown name stay on
        // the disk.
        for (const TRequest& r : requests) {
            auto s = std::find_if(sounds.begin(), sounds.end(), [&](const TSound& x) { return x.Name == r.Name; });
            if (s == sounds.end()) throw std::runtime_error(bank + " has no sound " + r.Name);
            TSound shown = *s;
            TRequest req = r;
            if (r.From < 0) {
                // The loop turned round so that its seam falls at -FROM seconds.
                size_t back = std::min(shown.Frames(), size_t(-r.From * shown.Format.SamplesPerSec));
                for (std::vector<float>& ch : shown.Channels) std::rotate(ch.begin(), ch.end() - long(back), ch.end());
                req.From = 0;
                req.To = r.To - r.From;
            }
            // Measured on the sound as stored and not on the turned copy, whose first and last
            // samples are no longer the loop's ends.
            TLevels l = Measure(*s);
            std::printf("%-12s %6.2f s  peak %6.2f dBFS  rms %6.1f dBFS  dc %.5f  clipped %zu  ends %.4f %.4f\n",
                        s->Name.c_str(), s->Seconds(), l.PeakDb, l.RmsDb, l.MaxAbsMean, l.Clipped, l.FirstAbs, l.LastAbs);
            // Keeps pictures of a part apart from the whole: "@2-6" adds "-2-6" and "@-4-4" adds
            // "-seam-4". Fractions of a second are cut off, and without a TO nothing is added.
            std::string suffix = r.To > 0 ? (r.From < 0 ? "-seam" : "-" + std::to_string(int(r.From))) + "-" +
                                                 std::to_string(int(r.To))
                                           : "";
            Draw(shown, req, out + "/" + bank + "-" + s->Name + suffix + ".png");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sound_proof: %s\n", e.what());
        return 1;
    }
    return 0;
}
