#include "cli/tone_report.h"

#include <cstdio>

#include "stream/stream_format.h"

namespace velmor8::cli {
namespace {

std::string Printed(const char* format, double value) {
    char text[48];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string ChannelsText(stream::ToneChannelSet channels) {
    std::string text;
    for (int k = 0; k < stream::kFrameSamples; ++k) {
        if ((channels >> k & 1) != 0)
            text += (text.empty() ? "" : " ") + std::to_string(k + 1);
    }
    return text;
}

Json ChannelsJson(stream::ToneChannelSet channels) {
    Json list = Json::array();
    for (int k = 0; k < stream::kFrameSamples; ++k) {
        if ((channels >> k & 1) != 0)
            list.push_back(k + 1);
    }
    return list;
}

std::string DitherText(const stream::SignalPlan& plan) {
    if (plan.dither != stream::SignalDither::Tpdf)
        return "";
    return ", TPDF dither (seed " + std::to_string(plan.seed) + ")";
}

std::string ToneText(const stream::SignalPlan& plan, const stream::PlannedTone& tone) {
    std::string text = stream::HertzText(tone.askedMicrohertz) + " (" +
                       Printed("%.6f", tone.playedHz) + " Hz played";
    if (plan.frequencyRule == stream::FrequencyRule::Bins)
        text += ", " + std::to_string(tone.step.cycles * (plan.bins / tone.step.frames)) +
                " cycles in " + std::to_string(plan.bins) + " frames";
    text += ") at " + Printed("%.2f", tone.levelDb) + " dBFS";
    if (tone.channels != plan.channels)
        text += " on channel " + ChannelsText(tone.channels);
    return text;
}

const char* SignalName(const stream::SignalPlan& plan, bool table) {
    switch (plan.kind) {
        case stream::SignalKind::Tones:
            return table ? "table" : "tones";
        case stream::SignalKind::JTest:
            return "j-test";
        case stream::SignalKind::Silence:
            return "silence";
    }
    return "";
}

const char* RuleName(stream::FrequencyRule rule) {
    switch (rule) {
        case stream::FrequencyRule::Table:
            return "table";
        case stream::FrequencyRule::Exact:
            return "exact";
        case stream::FrequencyRule::Bins:
            return "bins";
    }
    return "";
}

}  // namespace

stream::SignalPlan TableTonePlan(int hertz, int sampleRate, int wordBits,
                                 stream::ToneChannelSet channels) {
    stream::SignalRequest request;
    request.tones = {{hertz * stream::kMicrohertzPerHertz, 0.0, 0}};
    return stream::PlanSignal(request, sampleRate, wordBits, channels);
}

Json HertzValue(std::int64_t microhertz) {
    if (microhertz % stream::kMicrohertzPerHertz == 0)
        return Json(microhertz / stream::kMicrohertzPerHertz);
    return Json(static_cast<double>(microhertz) / static_cast<double>(stream::kMicrohertzPerHertz));
}

std::string SignalText(const stream::SignalPlan& plan) {
    if (plan.kind == stream::SignalKind::Silence)
        return "silence" + DitherText(plan);
    if (plan.kind == stream::SignalKind::JTest) {
        const stream::PlannedTone& tone = plan.tones.front();
        return "J-test: " + stream::HertzText(tone.askedMicrohertz) + " at " +
               Printed("%.2f", tone.levelDb) + " dBFS, the last bit toggled at " +
               Printed("%g", static_cast<double>(plan.sampleRate) / stream::kJTestTogglePeriod) +
               " Hz";
    }
    std::string text = plan.tones.size() == 1 ? "tone " : "tones ";
    for (std::size_t i = 0; i < plan.tones.size(); ++i)
        text += (i == 0 ? "" : ", ") + ToneText(plan, plan.tones[i]);
    return text + DitherText(plan);
}

Json SignalMembers(const stream::SignalPlan& plan, bool table, std::int64_t frames) {
    Json members = Json::object();
    members["frames"] = frames;
    members["signal"] = SignalName(plan, table);
    members["frequency_rule"] =
        plan.kind == stream::SignalKind::Silence ? Json() : Json(RuleName(plan.frequencyRule));
    members["bins"] = plan.bins > 0 ? Json(plan.bins) : Json();
    members["level_db"] = plan.kind == stream::SignalKind::Silence ? Json() : Json(plan.levelDb);
    members["dither"] = plan.dither == stream::SignalDither::Tpdf ? "tpdf" : "none";
    members["seed"] = plan.dither == stream::SignalDither::Tpdf
                          ? Json(static_cast<std::int64_t>(plan.seed))
                          : Json();
    Json tones = Json::array();
    for (const stream::PlannedTone& tone : plan.tones) {
        Json entry = Json::object();
        entry["channels"] = ChannelsJson(tone.channels);
        entry["hz"] = HertzValue(tone.askedMicrohertz);
        entry["played_hz"] = tone.playedHz;
        entry["level_db"] = tone.levelDb;
        entry["peak"] = tone.peak;
        tones.push_back(std::move(entry));
    }
    members["tones"] = std::move(tones);
    members["toggle_hz"] =
        plan.kind == stream::SignalKind::JTest
            ? Json(static_cast<double>(plan.sampleRate) / stream::kJTestTogglePeriod)
            : Json();
    return members;
}

}  // namespace velmor8::cli
