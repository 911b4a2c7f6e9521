/*
 * Turns calls into strings in `calls`, with arguments after a colon, as in "Init:key", so a test
 * can compare the sequence or use Count. The two availability queries answer from public fields
 * and leave no entry.
 */
#pragma once
// For tests: keeps every call in order, answers availability as told, and can throw where the
// real SDK may; the test fires the SDK's events itself through Events().
#include <stdexcept>
#include <string>
#include <vector>

#include "sdk/ads/AdMediation.h"

namespace sdk {

class RecordingAdMediation : public AdMediation {
  public:
    AdMediationEvents& Events() override { return events; }
    std::string GetAdvertiserId() override {
        calls.push_back("GetAdvertiserId");
        return advertiserId;
    }
    void SetUserId(const std::string& userId) override { calls.push_back("SetUserId:" + userId); }
    void Init(const std::string& appKey) override { calls.push_back("Init:" + appKey); }
    void LoadInterstitial() override { calls.push_back("LoadInterstitial"); }
    bool IsInterstitialReady() override { return interstitialReady; }
    void ShowInterstitial(const std::string& placementName) override {
        // Recorded before the throw, so a test still sees the attempt that failed.
        calls.push_back("ShowInterstitial:" + placementName);
        if (throwOnShowInterstitial) throw std::runtime_error("interstitial show broke");
    }
    bool IsRewardedVideoAvailable() override { return rewardedVideoAvailable; }
    void ShowRewardedVideo() override { calls.push_back("ShowRewardedVideo"); }
    void LoadBanner(BannerSize size, BannerPosition position) override {
        // Sizes other than Smart are all written as "other", so this entry cannot tell Large from
        // Rectangle.
        calls.push_back(std::string("LoadBanner:") +
                        (size == BannerSize::Smart ? "smart" : "other") + ":" +
                        (position == BannerPosition::Bottom ? "bottom" : "top"));
    }
    void DisplayBanner() override {
        calls.push_back("DisplayBanner");
        if (throwOnBanner) throw std::runtime_error("banner display broke");
    }
    void HideBanner() override {
        calls.push_back("HideBanner");
        if (throwOnBanner) throw std::runtime_error("banner hide broke");
    }
    void OnApplicationPause(bool paused) override {
        calls.push_back(paused ? "Pause:true" : "Pause:false");
    }

    // Matches the whole string, arguments included: after Init("key"), Count("Init:key") is 1 and
    // Count("Init") is 0.
    int Count(const std::string& call) const {
        int n = 0;
        for (auto& c : calls) n += c == call;
        return n;
    }

    AdMediationEvents events;
    std::vector<std::string> calls;
    std::string advertiserId = "ad-id-0001";
    bool interstitialReady = false;
    bool rewardedVideoAvailable = false;
    bool throwOnShowInterstitial = false;
    // One flag covers both DisplayBanner and HideBanner.
    bool throwOnBanner = false;
};

}  // namespace sdk
