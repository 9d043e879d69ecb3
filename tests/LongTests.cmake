# Read by ctest after the test programs' lists: the longest tests of the code, with rough
# costs (seconds under the sanitizers), so that a run starts them first rather than ending on
# one of them while the other cores idle. After a run ctest keeps the measured costs in
# Testing/Temporary/CTestCostData.txt, which take the place of these.
set_tests_properties(
  LevelSolver.FindsAWayThroughAFixtureLevelAndTheGameAgreesWithIt
  LevelStart.TwoHundredRestartsLeaveOnePairOfTimers
  PROPERTIES COST 25)
set_tests_properties(
  LevelBuilder.BuildingAndTearingDownAThousandTimesLeavesNothingBehind
  LevelSolver.StopsWhereItsBudgetEnds
  AchievementManager.StreakAndTotalCountersReportToTheirLists
  Layouts/Level1Solution.WinsWithAllSixHalfStars/tablet
  Layouts/Level1Solution.WinsWithAllSixHalfStars/phone
  Layouts/Level1Solution.WinsWithAllSixHalfStars/tallphone
  Launch.TheRootInterfaceFollowsTheLayoutAndOnlyPhonesAreTestedForTheTallScreen
  PROPERTIES COST 6)
