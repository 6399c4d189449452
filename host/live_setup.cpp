/*
 * Carries sample rate and block size changes from a requesting thread to the main thread. A
 * request stores the wanted value under mutex_ and waits on done_; service compares wanted with
 * announced values, applies a difference with the gate held, then announces it and wakes the
 * waiters.
 */
#include "host/live_setup.h"

namespace host {

LiveSetup::LiveSetup(PluginInstance& plugin, PluginGate& gate, std::function<void(std::uint32_t)> resize)
    : plugin_(plugin),
      gate_(gate),
      resize_(std::move(resize)),
      main_(std::this_thread::get_id()),
      rate_(static_cast<std::uint32_t>(plugin.host().sampleRate)),
      block_(static_cast<std::uint32_t>(plugin.host().blockSize)),
      wantedRate_(rate_),
      wantedBlock_(block_) {}

void LiveSetup::requestSampleRate(std::uint32_t rate, std::chrono::milliseconds wait) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        wantedRate_ = rate;
    }
    await(wait);
}

void LiveSetup::requestBlockSize(std::uint32_t frames, std::chrono::milliseconds wait) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        wantedBlock_ = frames;
    }
    await(wait);
}

void LiveSetup::await(std::chrono::milliseconds wait) {
    // Waiting here would block the very thread that has to carry the request out.
    if (std::this_thread::get_id() == main_) {
        service();
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait_for(lock, wait, [&] {
        return stopped_ || (rate_.load() == wantedRate_ && block_.load() == wantedBlock_);
    });
}

bool LiveSetup::service() {
    std::uint32_t rate, block;
    {
        // Copied so that mutex_ is free during the change. A value requested meanwhile stays in
        // the mailbox for the next service call.
        std::lock_guard<std::mutex> lock(mutex_);
        rate = wantedRate_;
        block = wantedBlock_;
    }
    const std::uint32_t oldRate = rate_.load(), oldBlock = block_.load();
    if (rate == oldRate && block == oldBlock) return false;
    gate_.hold();
    PluginInstance* const plugins[] = {&plugin_, next_};
    // Both plug-ins are suspended before the buffers change, and neither resumes until both are
    // set. Going from 44100/512 to 44100/256 calls resize_ and setBlockSize with 256 and skips
    // setSampleRate.
    for (PluginInstance* p : plugins)
        if (p) p->suspend();
    if (block != oldBlock && resize_) resize_(block);
    for (PluginInstance* p : plugins) {
        if (!p) continue;
        if (rate != oldRate) p->setSampleRate(static_cast<VstInt32>(rate));
        if (block != oldBlock) p->setBlockSize(static_cast<VstInt32>(block));
    }
    for (PluginInstance* p : plugins)
        if (p) p->resume();
    {
        // Under the mailbox's lock too, so that a waiting request cannot
        // miss the change between its look and its wait.
        std::lock_guard<std::mutex> lock(mutex_);
        rate_ = rate;
        block_ = block;
    }
    gate_.release();
    done_.notify_all();
    return true;
}

void LiveSetup::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
    }
    done_.notify_all();
}

}  // namespace host
