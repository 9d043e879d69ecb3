/*
 * Tears down the social client's shared services one after another, from the Game Center support
 * and the game session down to the two sessions and the data store, which goes last and so
 * outlives every service released before it.
 */
#include "ostrana/core/OvSharedInstances.h"

#include "ostrana/core/OvAsyncPostManager.h"
#include "ostrana/core/OvDataStore.h"
#include "ostrana/core/OvFetchManager.h"
#include "ostrana/core/OvGameCenterSupport.h"
#include "ostrana/core/OvGameSession.h"
#include "ostrana/core/OvLoginHandler.h"
#include "ostrana/core/OvPrivateOstranaTrimwellSession.h"
#include "ostrana/core/OvPrivateSession.h"

void OvSharedInstances::releaseAll() {
    OvGameCenterSupport::releaseSharedInstance();
    OvGameSession::releaseSharedInstance();
    OvLoginHandler::releaseSharedInstance();
    OvAsyncPostManager::resetSharedInstance();
    OvFetchManager::resetSharedInstance();
    OvPrivateOstranaTrimwellSession::releaseSharedInstance();
    OvPrivateSession::releaseSharedInstance();
    OvDataStore::resetSharedInstance();
}
