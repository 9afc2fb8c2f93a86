// How high a car at rest on flat ground holds its chassis and wheels, worked
// out from its masses, the step and the softness of its joints: a constraint
// with ERP e and CFM c over a step h acts as a spring of stiffness e / (h c),
// so it gives way by its load times h c / e.
#pragma once

namespace resting {

constexpr double Step = 0.05, Gravity = 1, WheelRadius = 1, AxleBelowChassis = 1;
constexpr double ChassisMass = 2, WheelMass = 0.5;
// Each wheel's contact (ERP 0.5, CFM 0.3) carries a quarter of the whole car:
// 0.03; each suspension (ERP 0.15, CFM 0.6) a quarter of the chassis: 0.1.
constexpr double ContactSag = (ChassisMass + 4 * WheelMass) * Gravity / 4 * Step * 0.3 / 0.5;
constexpr double SuspensionSag = ChassisMass * Gravity / 4 * Step * 0.6 / 0.15;

constexpr double WheelHeight = WheelRadius - ContactSag;
constexpr double ChassisHeight = WheelHeight + AxleBelowChassis - SuspensionSag;

}  // namespace resting
