# Read by ctest after the test programs' entries: the entries that take far longer than their
# number of cases says, with rough costs (seconds under the sanitizers on one core), so that a
# run starts them first rather than ending on one of them while the other cores idle. After a
# run ctest keeps the measured costs in Testing/Temporary/CTestCostData.txt, which take the
# place of these.
set_tests_properties(tools.LevelSolver PROPERTIES COST 90)
set_tests_properties(gameplay.LevelStart app.AchievementManager PROPERTIES COST 65)
set_tests_properties(app.LifeCycle physics.Table/AnimationStopRules PROPERTIES COST 45)
set_tests_properties(levels.LevelBuilder gameplay.Layouts/Level55Gun app.Launch
                     PROPERTIES COST 35)
set_tests_properties(gameplay.Heights/Level59Clamp menus.MovieScreen gameplay.Table/PackUnlocks
                     app.AchievementViewer PROPERTIES COST 28)
