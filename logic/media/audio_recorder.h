// `AudioRecorder`: records the child's reading from the device microphone into a fixed-length
// looping clip and, when the recording ends, trims the silence around the voice (SavWav) and
// hands the result to its completion callback.
//
//   recorder.StartRecording([](std::shared_ptr<Tool::SampleClip> clip) { ... }, 99);
//   ...
//   recorder.EndRecording(false);  // trims and calls back (null when nothing was kept)
#pragma once

#include <memory>

#include "logic/core/hot_callback.h"
#include "logic/media/sample_clip.h"

namespace pelumo {
class Microphone;
}

namespace Tool {

class AudioRecorder {
public:
    using Clip = std::shared_ptr<SampleClip>;

    // `microphone`: the run's microphone when null.
    explicit AudioRecorder(pelumo::Microphone* microphone = nullptr);
    ~AudioRecorder();
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    bool isRecording() const { return m_isRecording; }
    // Whether the device has a microphone.
    bool HasMicrophone() const;

    // Starts recording into a clip of `maxClipLenth` seconds that wraps around at its end; a
    // second start while recording only logs a warning. Without a microphone the recorder
    // still counts as recording, and ending it calls back with null.
    void StartRecording(HotCallback<Clip> completeCallback, int maxClipLenth);
    // Stops; with `clear` the recording is dropped and nothing is called back, otherwise the
    // trimmed clip (or null) goes to the completion callback.
    void EndRecording(bool clear);
    // Stops without trimming and without the callback.
    void StopRecording();

    Clip mRecordingClip;
    int mSampleRate = 44100;
    float mTrimCutoff = 0.01f;
    HotCallback<Clip> mOnCompleteCallback;

private:
    pelumo::Microphone* Mic() const;
    void StopMicrophone();

    pelumo::Microphone* m_microphone = nullptr;
    bool m_isRecording = false;
    bool m_micStarted = false;
};

}  // namespace Tool
