#pragma once

/// Puts every level, jar, contact, shell, power-up and animation record back to its state
/// at process start (the test host, between tests).
void resetLevelRecords();
