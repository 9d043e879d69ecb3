# Read by TestEntries.cmake when it writes a program's entries: the entries that take far
# longer than their number of cases says, with their costs (seconds under the sanitizers on
# one core), so that a run starts them first rather than ending on one of them while the
# other cores idle; a suite named here is never joined with others. The costs are the times of
# one run of the whole suite on a busy machine: their sizes next to each other and to the two
# seconds a case of the rest are what count. After a run ctest keeps the measured costs in
# Testing/Temporary/CTestCostData.txt, which take the place of these.
set(long_tests
  menus.MovieScreen                     464
  menus.DamagedInstall                  332
  tools.LevelSolver                     307
  gameplay.AchievementWrites            291
  gameplay.Wins/ResultsTextsAhead       205
  app.GameCenterReporting               163
  gameplay.Layouts/CompleteOverTheLevel 124
  menus.Levels/LevelFirstFrame          121
  gameplay.Wins/KillAtAnyWrite          116
  menus.Layouts/TitleSheetsAhead        111
  menus.HolidayGift                     106
  shop.Writes/CrashInAPurchase          102
  app.AchievementManager                95
  gameplay.CrashBetweenWrites           88
  ostrana.SocialSoak                    85
  gameplay.RewardPayment                84
  menus.Journey                         82
  menus.HomeScreen                      75
  platform_media.MoviePlayer            73
  tools.MovieMaker                      73
  app.ProgressResetKilled               72
  menus.LevelSelect                     65
  shop.PowerUps/PowerUpPurchases        65
  gameplay.Table/StoredHalfStars        64
  gameplay.ResultsSaving                61
  gameplay.Layouts/PromotionLayouts     59
  menus.GameCenterSheets                56
  menus.PackRoom                        56
  tools.LevelPlayWindow                 55
  gameplay.Table/PackUnlocks            54
  menus.Storyboard                      54
  ostrana_ui.PullTabFailingImages       53
  gameplay.Each/PowerUpButtons          52
  gameplay.Table/Skip                   51
  menus.Layouts/MenuWindowsAhead        51
  shop.AlbumSave                        50
  gameplay.LevelCompleteView            46
  app.AchievementViewer                 45
  art.Layouts/BundleArt                 44
  shop.PackPurchase                     44
  gameplay.Layouts/Level55Gun           43
  gameplay.LevelStart                   41
  menus.CoastingList                    41
  menus.TitleScene                      41
  shop.KillAtAnyWrite                   39
  menus.LevelStartBarOverShop           37
  ostrana.DataStoreLimits               37
  gameplay.Heights/Level59Clamp         36
  gameplay.RewardCountdown              36
  menus.SettingsWindow                  36
  shop.Layouts/EmbeddedInLayout         33
  shop.StoreScreen                      32
  menus.ShopFromALevel                  29
  gameplay.PowerUps                     28
  gameplay.Ends/RewardResultsAhead      26)
