# Read by TestEntries.cmake when it writes a program's entries: the entries that take far
# longer than their number of cases says, with rough costs (seconds under the sanitizers on
# one core), so that a run starts them first rather than ending on one of them while the
# other cores idle; a suite named here is never joined with others. After a run ctest keeps
# the measured costs in Testing/Temporary/CTestCostData.txt, which take the place of these.
set(long_tests
  tools.LevelSolver                 160
  gameplay.LevelStart               57
  menus.HomeScreen                  40
  menus.DamagedInstall              110
  gameplay.Each/PowerUpButtons      23
  menus.LevelSelect                 22
  gameplay.Table/Skip               19
  app.AchievementManager            18
  menus.PackRoom                    17
  menus.TitleScene                  16
  gameplay.CrashBetweenWrites       16
  menus.HolidayGift                 30
  menus.Layouts/TitleSheetsAhead    40
  gameplay.Wins/KillAtAnyWrite      25
  gameplay.AchievementWrites        300
  app.ProgressResetKilled           25
  shop.KillAtAnyWrite               15
  menus.CoastingList                12
  gameplay.Table/PackUnlocks        15
  shop.Writes/CrashInAPurchase      14
  shop.PowerUps/PowerUpPurchases    14
  menus.Storyboard                  14
  menus.MovieScreen                 14
  gameplay.Layouts/PromotionLayouts 14
  gameplay.Layouts/Level55Gun       14
  art.Layouts/BundleArt             14
  shop.Layouts/EmbeddedInLayout     13
  menus.Journey                     13
  gameplay.Table/StoredHalfStars    13
  gameplay.LevelCompleteView        13
  ostrana.SocialSoak                12
  ostrana.DataStoreLimits           10
  gameplay.RewardPayment            12
  gameplay.RewardCountdown          11
  gameplay.Heights/Level59Clamp     11
  app.AchievementViewer             11)
