/*
 * Runs one recording at a time, from StartRecording to EndRecording or StopRecording. The start
 * keeps the callback and notes whether the microphone really started; the end uses that note to
 * decide whether there are samples to trim or only null to deliver.
 */
#include "logic/media/audio_recorder.h"

#include "engine/audio/microphone.h"
#include "engine/core/log.h"
#include "engine/runtime/services.h"
#include "logic/media/sav_wav.h"

namespace Tool {

using pelumo::Log;

AudioRecorder::AudioRecorder(pelumo::Microphone* microphone) : m_microphone(microphone) {}

AudioRecorder::~AudioRecorder() {
    StopRecording();
}

pelumo::Microphone* AudioRecorder::Mic() const {
    return m_microphone ? m_microphone : pelumo::Services::get().microphone;
}

bool AudioRecorder::HasMicrophone() const {
    pelumo::Microphone* mic = Mic();
    return mic && mic->present();
}

void AudioRecorder::StartRecording(HotCallback<Clip> completeCallback, int maxClipLenth) {
    if (m_isRecording) {
        Log::warn("AudioRecorder already recording.");
        return;
    }
    mOnCompleteCallback = std::move(completeCallback);
    if (HasMicrophone())
        m_micStarted = Mic()->start(maxClipLenth, true);
    m_isRecording = true;
}

// Relies on m_micStarted, so callers clear that flag only afterwards.
void AudioRecorder::StopMicrophone() {
    pelumo::Microphone* mic = Mic();
    if (m_micStarted && mic) {
        mic->update(0.0);  // what has arrived and is due
        mic->stop();
    }
}

void AudioRecorder::EndRecording(bool clear) {
    if (!m_isRecording)
        return;
    m_isRecording = false;
    StopMicrophone();
    const bool had_microphone = m_micStarted;
    m_micStarted = false;
    // State and callback are cleared before the call, so the callback may start a new recording.
    auto callback = std::move(mOnCompleteCallback);
    mOnCompleteCallback = nullptr;
    if (clear)
        return;
    Clip result;
    if (had_microphone) {
        pelumo::Microphone* mic = Mic();
        // The member keeps the untrimmed samples; the callback gets the result of TrimSilence.
        mRecordingClip = std::make_shared<SampleClip>();
        mRecordingClip->samples = mic->release_samples();
        mRecordingClip->frequency = mic->frequency();
        result = SavWav::TrimSilence(*mRecordingClip, mTrimCutoff);
    }
    if (callback)
        callback(result);
}

// The stored callback stays unused until the next start replaces it.
void AudioRecorder::StopRecording() {
    m_isRecording = false;
    StopMicrophone();
    m_micStarted = false;
}

}  // namespace Tool
